#include "monitor/monitoring_loop.h"

#include <memory>
#include <string>

#include "monitor/access_time.h"
#include "monitor/base_name.h"
#include "monitor/file_discovery.h"
#include "platform/clock.h"
#include "platform/stop_event.h"

namespace monitor {
namespace {

constexpr char kAccessTime[] = "accessTime";

std::uint32_t pollInterval(const Monitor& monitor) {
  std::int32_t interval = monitor.ctx.settings.AccessTimePollInterval;
  return interval > 0 ? static_cast<std::uint32_t>(interval) : 0;
}

// true when the stop event is set. The wait stands for the pause between two
// passes; when it fails (or there is no event) the pause is slept instead and the
// event is asked again without waiting.
bool waitForStop(Monitor& monitor) {
  std::shared_ptr<platform::StopEvent> event = std::atomic_load(&monitor.ctx.stopEvent);
  std::uint32_t interval = pollInterval(monitor);
  if (event) {
    platform::WaitResult result = event->wait(interval);
    if (result != platform::WaitResult::kFailed) return result == platform::WaitResult::kSignalled;
  }
  monitor.ctx.clock.sleep(interval);
  return event && event->wait(0) == platform::WaitResult::kSignalled;
}

}  // namespace

int monitoringThreadMain(Monitor& monitor) {
  std::shared_ptr<platform::StopEvent> event(monitor.ctx.clock.createStopEvent());
  if (!event) core::logMessage(monitor.ctx, "[monitoringThreadMain] Error: Unable to create the stop event");
  std::atomic_store(&monitor.ctx.stopEvent, event);
  createMonitoredFileList(monitor);
  checkMonitoredFileExistence(monitor);
  initAccessTimes(monitor);
  monitorFiles(monitor);
  std::atomic_store(&monitor.ctx.stopEvent, std::shared_ptr<platform::StopEvent>());
  return 0;
}

void monitorFiles(Monitor& monitor) {
  core::logMessage(monitor.ctx, "[monitorFiles] Entering monitoring loop");
  while (!waitForStop(monitor)) monitorPass(monitor);
}

void monitorPass(Monitor& monitor) {
  MonitoredFileTable& table = monitor.table;
  table.rewind();
  while (const char* path = table.next()) {
    std::int32_t t = getLastAccessTime(monitor, path);
    if (t != 0 && t != table.getAttribute(path, kAccessTime)) {
      logAccess(monitor, t, path);
      table.setAttribute(path, kAccessTime, t);
    }
  }
  if (monitor.hooks != nullptr) monitor.hooks->handlePlaylistUI();
}

void logAccess(Monitor& monitor, std::int32_t t, const char* path) {
  std::string text = formatAccessTime(t) + " - ACCESS: " + std::string(baseName(path));
  // The text goes in as an argument, so that a '%' in a file name stays as it is.
  core::logMessage(monitor.ctx, "%s", text.c_str());
  if (monitor.hooks != nullptr) monitor.hooks->afterAccess(path);
}

}  // namespace monitor
