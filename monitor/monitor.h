#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/context.h"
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
  /// Tick of the last pass that probed every file (the baseline included).
  std::uint32_t lastFullPassTick = 0;
  /// Whether the probe named the files read at the last pass (every folder
  /// watched), so that the loop may sleep until the next full pass.
  bool accessesNamed = false;
  /// Folders named in a warning that a trigger's access time may not be set back.
  std::set<std::string> foldersNotRearmed;

  // Kept from pass to pass so that a pass allocates nothing.
  std::string probedPath;
  std::vector<std::string> accessedPaths;
  std::vector<std::uint32_t> dueEntries;
};

}  // namespace monitor
