#include "monitor/file_discovery.h"

#include <vector>

#include "core/ascii.h"
#include "core/event_log.h"
#include "monitor/access_time.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace monitor {
namespace {

// Following "." would recurse without end, and ".." would climb out of the watched tree.
bool isDotEntry(const std::string& name) {
  return core::equalsIgnoringAsciiCase(name, ".") || core::equalsIgnoringAsciiCase(name, "..");
}

// The first failure of a run of failures is logged; "warned" remembers it.
std::int32_t failedProbe(Monitor& monitor, const char* path, const platform::Result& probed, std::int32_t* warned) {
  // A null warned means the path has no table entry to remember the failure in, so each failure is
  // logged. For an entry, the next successful probe clears the flag and a new run of failures is
  // logged again.
  if (warned == nullptr || *warned == 0) {
    core::logMessage(monitor.ctx, "[getLastAccessTime] Warning: Unable to open %s: %s",
                     core::printableText(path).c_str(), probed.reason.c_str());
    if (warned != nullptr) *warned = 1;
  }
  return 0;
}

}  // namespace

void logProbeNotices(Monitor& monitor, const char* function) {
  // Takes notices one at a time until the probe returns an empty text, which leaves none for the
  // next caller.
  for (std::string notice = monitor.probe().takeNotice(); !notice.empty(); notice = monitor.probe().takeNotice()) {
    core::logMessage(monitor.ctx, "[%s] Warning: %s", function, notice.c_str());
  }
}

void createMonitoredFileList(Monitor& monitor) {
  const std::string& base = monitor.ctx.settings.BaseMonitorDir;
  core::logMessage(monitor.ctx, "[createMonitoredFileList] Scanning for files in %s", base.c_str());
  scanDirectory(monitor, base);
  core::logMessage(monitor.ctx, "[createMonitoredFileList] %d files found", monitor.table.count());
  logProbeNotices(monitor, "createMonitoredFileList");
}

void scanDirectory(Monitor& monitor, const std::string& dir) {
  std::vector<platform::DirEntry> entries;
  platform::Result listed = monitor.ctx.files.listDirectory(dir, &entries);
  if (!listed) {
    bool base = dir == monitor.ctx.settings.BaseMonitorDir;
    core::logMessage(monitor.ctx, "[createMonitoredFileList] Warning: Unable to list %s: %s; %s",
                     core::printableText(dir).c_str(),
                     listed.reason.c_str(),
                     base ? "set BaseMonitorDir to the folder that holds the players' folders"
                          : "the files below it are not watched");
    return;
  }
  monitor.probe().watchDirectory(dir);
  for (const platform::DirEntry& entry : entries) {
    if (entry.isDirectory && isDotEntry(entry.name)) continue;
    std::string child = dir + platform::kPathSeparator + entry.name;
    if (entry.isDirectory && entry.isLink) {
      // A link may lead anywhere, back up the tree included: not entered.
      core::logMessage(monitor.ctx,
                       "[createMonitoredFileList] Warning: %s is a link to a folder, which is not followed: "
                       "the files below it are not watched; put the folder itself there to watch them",
                       core::printableText(child).c_str());
    } else if (entry.isDirectory) {
      scanDirectory(monitor, child);
    } else {
      monitor.table.add(child.c_str());
      if (core::equalsIgnoringAsciiCase(entry.name, monitor.ctx.settings.PlaylistTriggerFilename)) {
        monitor.probe().watchClosely(child);
      }
    }
  }
}

void checkMonitoredFileExistence(Monitor& monitor) {
  MonitoredFileTable& table = monitor.table;
  // Without this both counts would stay 0, neither summary would be logged, and an empty table
  // would go unnoticed.
  if (table.count() == 0) {
    core::logMessage(monitor.ctx,
                     "[checkMonitoredFileExistence] Warning: No files being monitored - check configuration");
    return;
  }
  int present = 0;
  int missing = 0;
  // next() moves a position kept in the table, so it must start from the front here.
  table.rewind();
  while (const char* path = table.next()) {
    platform::Result opened = monitor.ctx.files.canOpenForReading(path);
    if (opened) {
      ++present;
    } else {
      core::logMessage(monitor.ctx, "[checkMonitoredFileExistence] Warning: file not found: %s: %s",
                       core::printableText(path).c_str(), opened.reason.c_str());
      ++missing;
    }
  }
  if (present != 0) {
    core::logMessage(monitor.ctx, "[checkMonitoredFileExistence] %d files present and accounted for", present);
  }
  if (missing != 0) {
    core::logMessage(monitor.ctx, "[checkMonitoredFileExistence] Warning: %d files could not be opened", missing);
  }
}

std::int32_t getLastAccessTime(Monitor& monitor, const char* path) {
  std::uint64_t changeMark = 0;
  if (FileEntry* file = monitor.table.find(path)) return getLastAccessTime(monitor, *file, &changeMark);
  std::time_t seconds = 0;
  platform::Result probed = monitor.probe().lastAccessTime(path, &seconds);
  return probed ? calendarSecondsValue(seconds) : failedProbe(monitor, path, probed, nullptr);
}

std::int32_t getLastAccessTime(Monitor& monitor, FileEntry& file, std::uint64_t* changeMark) {
  // One text for every probe, so that a pass allocates nothing.
  monitor.probedPath.assign(file.path, file.length);
  platform::ProbedFile seen;
  platform::Result probed = monitor.probe().probeFile(monitor.probedPath, &seen);
  if (!probed) return failedProbe(monitor, file.path, probed, &file.warned);
  file.warned = 0;
  *changeMark = seen.changeMark;
  // The conversion may read the zone file; a time that did not move keeps its value.
  if (!file.seen || file.seenSeconds != seen.accessSeconds) {
    file.seenValue = calendarSecondsValue(seen.accessSeconds);
    file.seenSeconds = seen.accessSeconds;
    file.seen = true;
  }
  return file.seenValue;
}

void initAccessTimes(Monitor& monitor) {
  // The existence check has just opened every file; those opens are ours.
  monitor.probe().discardEvents();
  monitor.probe().beginPass(true);
  MonitoredFileTable& table = monitor.table;
  for (std::int32_t i = 0; i < table.count(); ++i) {
    FileEntry& file = table.entry(static_cast<std::size_t>(i));
    file.accessTime = getLastAccessTime(monitor, file, &file.changeMark);
  }
  monitor.lastFullPassTick = monitor.ctx.clock.ticks();
}

}  // namespace monitor
