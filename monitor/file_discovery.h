#pragma once

#include <cstdint>
#include <string>

#include "monitor/monitor.h"

namespace monitor {

/// Logs the scan of BaseMonitorDir, fills the table by scanDirectory and logs the
/// number of files found, then any notice of the probe.
void createMonitoredFileList(Monitor& monitor);

/// Adds every file below dir to the table, depth first in listing order, and
/// watches each directory it lists. A directory reached through a link (a
/// symbolic link, a junction) is not entered; the log names it. A child's path
/// is dir, one separator and its name, also when dir already ends with a
/// separator. A directory that cannot be
/// listed adds nothing, and the log says why (for BaseMonitorDir itself, that the
/// setting is to name the players' folders' folder).
void scanDirectory(Monitor& monitor, const std::string& dir);

/// Opens every file of the table once and logs the missing ones and the counts.
void checkMonitoredFileExistence(Monitor& monitor);

/// The seconds value of the file's last access (see calendarSecondsValue), 0 when
/// the file cannot be read; the first failure of a run of failures is logged.
std::int32_t getLastAccessTime(Monitor& monitor, const char* path);
/// The same for a file entry of the table, whose "warned" it reads and writes in
/// place; a file read sets changeMark to its change mark (else leaves it).
std::int32_t getLastAccessTime(Monitor& monitor, FileEntry& file, std::uint64_t* changeMark);

/// Stores every file's current seconds value as its "accessTime" (0 when it
/// cannot be read) and its change mark, after forgetting the accesses noticed so
/// far: the first pass that probes every file.
void initAccessTimes(Monitor& monitor);

/// Logs, with the function's name, each notice the probe has to give.
void logProbeNotices(Monitor& monitor, const char* function);

}  // namespace monitor
