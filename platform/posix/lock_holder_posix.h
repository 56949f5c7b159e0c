#pragma once

#include <string>
#include <vector>

namespace platform {

/// The process that holds a flock() on the file with device major:minor and
/// inode, read from the text of /proc/locks; 0 when none is listed or the
/// system does not show it (a process outside this one's pid namespace).
long flockHolderPid(const std::string& procLocks, unsigned major, unsigned minor, unsigned long inode);

/// The processes that hold a flock() on a file with this inode on any device,
/// read from the text of /proc/locks: on an overlay file system (a container's
/// root), a file opened for writing is listed with the device of the layer
/// below, not the one that stat() shows.
std::vector<long> flockHoldersOfInode(const std::string& procLocks, unsigned long inode);

/// Who holds the flock() that fd (open on the locked file or folder) could not
/// take: "process 1234 (sentrel, user sentrel)", as much of it as the system
/// shows; empty when it shows no holder.
std::string flockHolderOf(int fd);

}  // namespace platform
