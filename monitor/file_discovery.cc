#include "monitor/file_discovery.h"

#include <vector>

#include "core/ascii.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace monitor {
namespace {

constexpr char kWarned[] = "warned";
constexpr char kAccessTime[] = "accessTime";

bool isDotEntry(const std::string& name) {
  return core::equalsIgnoringAsciiCase(name, ".") || core::equalsIgnoringAsciiCase(name, "..");
}

void logProbeNotice(Monitor& monitor, const char* function) {
  std::string notice = monitor.probe().takeNotice();
  if (!notice.empty()) core::logMessage(monitor.ctx, "[%s] Warning: %s", function, notice.c_str());
}

}  // namespace

void createMonitoredFileList(Monitor& monitor) {
  const std::string& base = monitor.ctx.settings.BaseMonitorDir;
  core::logMessage(monitor.ctx, "[createMonitoredFileList] Scanning for files in %s", base.c_str());
  scanDirectory(monitor, base);
  core::logMessage(monitor.ctx, "[createMonitoredFileList] %d files found", monitor.table.count());
  logProbeNotice(monitor, "createMonitoredFileList");
}

void scanDirectory(Monitor& monitor, const std::string& dir) {
  std::vector<platform::DirEntry> entries;
  if (!monitor.ctx.files.listDirectory(dir, &entries)) return;
  monitor.probe().watchDirectory(dir);
  for (const platform::DirEntry& entry : entries) {
    if (entry.isDirectory && isDotEntry(entry.name)) continue;
    std::string child = dir + platform::kPathSeparator + entry.name;
    if (entry.isDirectory) {
      scanDirectory(monitor, child);
    } else {
      monitor.table.add(child.c_str());
    }
  }
}

void checkMonitoredFileExistence(Monitor& monitor) {
  MonitoredFileTable& table = monitor.table;
  if (table.count() == 0) {
    core::logMessage(monitor.ctx,
                     "[checkMonitoredFileExistence] Warning: No files being monitored - check configuration");
    return;
  }
  int present = 0;
  int missing = 0;
  table.rewind();
  while (const char* path = table.next()) {
    platform::Result opened = monitor.ctx.files.canOpenForReading(path);
    if (opened) {
      ++present;
    } else {
      core::logMessage(monitor.ctx, "[checkMonitoredFileExistence] Warning: file not found: %s: %s", path,
                       opened.reason.c_str());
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
  MonitoredFileTable& table = monitor.table;
  std::time_t seconds = 0;
  platform::Result probed = monitor.probe().lastAccessTime(path, &seconds);
  if (!probed) {
    if (table.getAttribute(path, kWarned) == 0) {
      core::logMessage(monitor.ctx, "[getLastAccessTime] Warning: Unable to open %s: %s", path,
                       probed.reason.c_str());
      table.setAttribute(path, kWarned, 1);
    }
    return 0;
  }
  table.setAttribute(path, kWarned, 0);
  return monitor.accessTimes.convert(seconds, static_cast<std::size_t>(table.count()));
}

void initAccessTimes(Monitor& monitor) {
  // The existence check has just opened every file; those opens are ours.
  monitor.probe().discardEvents();
  MonitoredFileTable& table = monitor.table;
  table.rewind();
  while (const char* path = table.next()) {
    table.setAttribute(path, kAccessTime, getLastAccessTime(monitor, path));
  }
}

}  // namespace monitor
