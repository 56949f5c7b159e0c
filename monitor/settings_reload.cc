#include "monitor/settings_reload.h"

#include <string>

#include "core/base_folder_lock.h"
#include "core/playlist_output_check.h"
#include "core/settings.h"
#include "monitor/file_discovery.h"

namespace monitor {
namespace {

// Locks the BaseMonitorDir of the settings; false when another watcher holds it
// (logged as an error, naming that one).
bool lockedBase(core::WatcherContext& ctx) {
  std::string detail;
  if (core::lockBaseMonitorDir(ctx, &detail)) return true;
  core::logError(ctx, "[reloadSettings] ERROR: %s %s", core::kAnotherInstance, detail.c_str());
  return false;
}

void rescan(Monitor& monitor) {
  monitor.table.clear();
  createMonitoredFileList(monitor);
  checkMonitoredFileExistence(monitor);
  initAccessTimes(monitor);
}

}  // namespace

void reloadWhenIdle(Monitor& monitor) {
  if (!monitor.ctx.reloadRequested.load()) return;
  if (monitor.hooks != nullptr && monitor.hooks->sequenceActive()) return;
  // Cleared first: a request that comes during the reload gets one of its own.
  monitor.ctx.reloadRequested.store(false);
  reloadSettings(monitor);
}

void reloadSettings(Monitor& monitor) {
  core::WatcherContext& ctx = monitor.ctx;
  core::logMessage(ctx, "[reloadSettings] Reading the settings again");
  core::Settings before = ctx.settings;
  ctx.settings = core::Settings();
  core::readConfigFile(ctx);
  bool moved = ctx.settings.BaseMonitorDir != before.BaseMonitorDir;
  if ((moved || !ctx.baseFolderLock) && !lockedBase(ctx)) {
    if (!moved) {
      monitor.table.clear();
      core::logWarning(ctx, "[reloadSettings] Warning: No files being monitored until that watcher ends and sentrel "
                            "is reloaded");
      return;
    }
    ctx.settings = before;
    core::logWarning(ctx, "[reloadSettings] Warning: the settings stay as they were, BaseMonitorDir %s",
                     before.BaseMonitorDir.c_str());
  }
  core::checkPlaylistOutput(ctx);
  rescan(monitor);
  core::logMessage(ctx, "[reloadSettings] Settings read again, %d files watched in %s", monitor.table.count(),
                   ctx.settings.BaseMonitorDir.c_str());
}

}  // namespace monitor
