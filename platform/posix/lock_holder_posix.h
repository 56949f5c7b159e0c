#pragma once

#include <string>

namespace platform {

/// The process that holds a flock() on the file with device major:minor and
/// inode, read from the text of /proc/locks; 0 when none is listed or the
/// system does not show it (a process outside this one's pid namespace).
long flockHolderPid(const std::string& procLocks, unsigned major, unsigned minor, unsigned long inode);

/// Who holds the flock() that fd (open on the locked file or folder) could not
/// take: "process 1234 (sentrel, user sentrel)", as much of it as the system
/// shows; empty when it shows no holder.
std::string flockHolderOf(int fd);

}  // namespace platform
