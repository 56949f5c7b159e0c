#pragma once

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

  /// The access probe of the context.
  platform::AccessProbe& probe() { return ctx.accessProbe; }

  core::WatcherContext& ctx;
  MonitoredFileTable table;
  SequenceHooks* hooks;
  /// Conversions of probed times already made.
  AccessTimeCache accessTimes;
};

}  // namespace monitor
