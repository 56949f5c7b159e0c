#pragma once

#include <memory>

#include "core/context.h"
#include "monitor/access_time.h"
#include "monitor/monitored_file_table.h"
#include "monitor/sequence_hooks.h"
#include "platform/access_probe.h"

namespace monitor {

/// The monitoring thread's state: the watcher's context, the one file table and
/// the generation sequence's hooks (null: no sequence). Belongs to the
/// monitoring thread alone.
struct Monitor {
  explicit Monitor(core::WatcherContext& ctx, SequenceHooks* hooks = nullptr) : ctx(ctx), hooks(hooks) {}

  /// ctx.accessProbe, or, when the context has none, the machine's probe made on
  /// first use.
  platform::AccessProbe& probe();

  core::WatcherContext& ctx;
  MonitoredFileTable table;
  SequenceHooks* hooks;
  /// Conversions of probed times already made.
  AccessTimeCache accessTimes;

 private:
  std::unique_ptr<platform::AccessProbe> ownProbe_;
};

}  // namespace monitor
