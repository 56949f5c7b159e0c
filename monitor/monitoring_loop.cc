#include "monitor/monitoring_loop.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/ascii.h"
#include "core/event_log.h"
#include "monitor/access_time.h"
#include "monitor/base_name.h"
#include "monitor/file_discovery.h"
#include "monitor/settings_reload.h"
#include "platform/clock.h"
#include "platform/stop_event.h"

namespace monitor {
namespace {

std::uint32_t pollInterval(const Monitor& monitor) {
  std::int32_t interval = monitor.ctx.settings.AccessTimePollInterval;
  return interval > 0 ? static_cast<std::uint32_t>(interval) : 0;
}

// The pause before the next pass. At rest -- the probe names every file read
// (every folder is watched) and no sequence runs -- nothing needs a look before
// the next full pass: the probe ends the wait at an event that may matter.
// Where the system does not report the triggers' reads, the triggers are
// looked at every poll interval instead.
std::uint32_t pauseBeforePass(Monitor& monitor) {
  std::uint32_t interval = pollInterval(monitor);
  std::int32_t every = monitor.ctx.settings.AccessTimeFullPassInterval;
  if (!monitor.accessesNamed || every <= 0 || monitor.probe().pollsClosely()) return interval;
  if (monitor.hooks != nullptr && monitor.hooks->sequenceActive()) return interval;
  std::uint32_t since = monitor.ctx.clock.ticks() - monitor.lastFullPassTick;
  std::uint32_t left = since >= static_cast<std::uint32_t>(every) ? 0 : static_cast<std::uint32_t>(every) - since;
  return std::max(interval, left);
}

// true when the stop event is set. The wait stands for the pause between two
// passes, which the probe ends early when a file is opened; when it fails (or
// there is no event) the pause is slept instead and the event is asked again
// without waiting. An event set after another took its place is a wake-up for a
// reload, not a stop.
bool waitForStop(Monitor& monitor) {
  std::shared_ptr<platform::StopEvent> event = std::atomic_load(&monitor.ctx.stopEvent);
  std::uint32_t interval = pauseBeforePass(monitor);
  if (event) {
    platform::WaitResult result = monitor.probe().waitForAccess(*event, interval);
    if (result != platform::WaitResult::kFailed) {
      return result == platform::WaitResult::kSignalled && event == std::atomic_load(&monitor.ctx.stopEvent);
    }
  }
  monitor.ctx.clock.sleep(interval);
  return event && event->wait(0) == platform::WaitResult::kSignalled && event == std::atomic_load(&monitor.ctx.stopEvent);
}

// The entries named by the probe's reports, each once, in table order (so that
// ACCESS lines come in the order a pass over every file would give them).
const std::vector<std::uint32_t>& dueEntries(Monitor& monitor) {
  std::vector<std::uint32_t>& due = monitor.dueEntries;
  due.clear();
  for (const std::string& path : monitor.accessedPaths) {
    std::uint32_t index = monitor.table.indexOf(path);
    for (; index != MonitoredFileTable::kNoEntry; index = monitor.table.entry(index).nextSameName) {
      due.push_back(index);
    }
  }
  std::sort(due.begin(), due.end());
  due.erase(std::unique(due.begin(), due.end()), due.end());
  return due;
}

bool isTrigger(const Monitor& monitor, const FileEntry& file) {
  return core::equalsIgnoringAsciiCase(baseName(std::string_view(file.path, file.length)),
                                       monitor.ctx.settings.PlaylistTriggerFilename);
}

// After a read of a trigger its access time is set back where the system would
// leave it alone at the next read, and the time set is the new baseline. A
// folder whose files' times may not be set is named once.
void rearmTrigger(Monitor& monitor, FileEntry& file) {
  platform::Result rearmed = monitor.probe().rearmAccessTime(std::string(file.path, file.length));
  if (!rearmed) {
    std::string_view path(file.path, file.length);
    std::string folder(path.substr(0, path.size() - baseName(path).size()));
    if (monitor.foldersNotRearmed.insert(folder).second) {
      core::logMessage(monitor.ctx,
                       "[logAccess] Warning: Unable to set back the access time of %s: %s; another read of a "
                       "trigger in that folder may go unseen for up to a day; give the watcher's user the right to "
                       "change the times of the files there (on Linux: make it their owner)",
                       core::printableText(file.path).c_str(), rearmed.reason.c_str());
    }
    return;
  }
  std::uint64_t changeMark = file.changeMark;
  std::int32_t t = getLastAccessTime(monitor, file, &changeMark);
  if (t == 0) return;
  file.accessTime = t;
  file.changeMark = changeMark;
}

// Only a read is an access: a new time that came with a write, a change of
// attributes or times, or another file under the name (made, moved or copied
// there, its folder made again) is taken as the file's new baseline. The new
// time is stored only after logAccess, trigger test included, is done.
void checkFile(Monitor& monitor, FileEntry& file) {
  std::uint64_t changeMark = file.changeMark;
  std::int32_t t = getLastAccessTime(monitor, file, &changeMark);
  if (t == 0) return;
  bool read = t != file.accessTime && changeMark == file.changeMark;
  if (read) logAccess(monitor, t, file.path);
  file.accessTime = t;
  file.changeMark = changeMark;
  if (read && isTrigger(monitor, file)) rearmTrigger(monitor, file);
}

}  // namespace

bool takeFullPass(Monitor& monitor) {
  bool named = monitor.probe().takeAccessedFiles(&monitor.accessedPaths);
  monitor.accessesNamed = named;
  logProbeNotices(monitor, "monitorFiles");
  std::uint32_t now = monitor.ctx.clock.ticks();
  std::int32_t every = monitor.ctx.settings.AccessTimeFullPassInterval;
  bool due = !named || every <= 0 || now - monitor.lastFullPassTick >= static_cast<std::uint32_t>(every);
  if (due) monitor.lastFullPassTick = now;
  return due;
}

int monitoringThreadMain(Monitor& monitor) {
  std::shared_ptr<platform::StopEvent> event(monitor.ctx.clock.createStopEvent());
  if (!event) core::logMessage(monitor.ctx, "[monitoringThreadMain] Error: Unable to create the stop event");
  std::atomic_store(&monitor.ctx.stopEvent, event);
  createMonitoredFileList(monitor);
  checkMonitoredFileExistence(monitor);
  initAccessTimes(monitor);
  monitorFiles(monitor);
  if (monitor.hooks != nullptr) monitor.hooks->afterMonitoring();
  std::atomic_store(&monitor.ctx.stopEvent, std::shared_ptr<platform::StopEvent>());
  return 0;
}

void monitorFiles(Monitor& monitor) {
  core::logMessage(monitor.ctx, "[monitorFiles] Entering monitoring loop");
  while (!waitForStop(monitor)) {
    monitorPass(monitor);
    reloadWhenIdle(monitor);
  }
}

void monitorPass(Monitor& monitor) {
  MonitoredFileTable& table = monitor.table;
  bool full = takeFullPass(monitor);
  monitor.probe().beginPass(full);
  if (full) {
    for (std::int32_t i = 0; i < table.count(); ++i) checkFile(monitor, table.entry(static_cast<std::size_t>(i)));
  } else {
    for (std::uint32_t index : dueEntries(monitor)) checkFile(monitor, table.entry(index));
  }
  if (monitor.hooks != nullptr) monitor.hooks->handlePlaylistUI();
}

void logAccess(Monitor& monitor, std::int32_t t, const char* path) {
  // The name comes from whoever wrote the share: shown printable, so that it can
  // neither split nor forge a log line.
  std::string text = formatAccessTime(t) + " - ACCESS: " + core::printableText(std::string(baseName(path)));
  // The text goes in as an argument, so that a '%' in a file name stays as it is.
  core::logMessage(monitor.ctx, "%s", text.c_str());
  if (monitor.hooks != nullptr) monitor.hooks->afterAccess(path);
}

}  // namespace monitor
