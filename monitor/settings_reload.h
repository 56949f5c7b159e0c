#pragma once

#include "monitor/monitor.h"

namespace monitor {

/// After a reload request (ctx.reloadRequested, set on SIGHUP) and once no
/// generation sequence runs: clears the request and reloads the settings.
/// Monitoring thread, between passes.
void reloadWhenIdle(Monitor& monitor);

/// Reads the settings again as at start-up (the built-in defaults, then the
/// settings file), takes the lock of a BaseMonitorDir that changed or was not
/// held, then scans BaseMonitorDir afresh with a new baseline, so that player
/// folders made or removed since are watched as they are now; each step is
/// logged. When another watcher holds a new BaseMonitorDir the settings stay as
/// they were; when it holds the one that stays, nothing is watched. Monitoring
/// thread.
void reloadSettings(Monitor& monitor);

}  // namespace monitor
