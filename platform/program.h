#pragma once

#include <memory>
#include <string>

#include "platform/result.h"

namespace platform {

/// Full path of the running executable; empty when it cannot be found.
std::string executablePath();

/// The system's number of the running process.
long currentProcessId();

/// Held while a program runs, so that a second instance can tell it is not alone.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

/// What came of an attempt to take the single-instance lock.
struct LockAttempt {
  std::unique_ptr<InstanceLock> lock;  ///< set when the lock was taken
  bool heldElsewhere = false;          ///< not taken because another process holds it
  /// When held elsewhere, who holds it where the system tells: "process 1234
  /// (sentrel, user sentrel)"; empty when it does not.
  std::string holder;
  std::string path;                    ///< the lock file, or the folder locked
  /// Failed, with the system's reason, when the lock file could not be created,
  /// opened or locked for any reason but another holder (a folder the program
  /// may not write, another user's file).
  Result result;
};

/// Takes the single-instance lock named name for dir (ending with its
/// separator). The lock ends with the object or with the process. A lock file
/// another user made is locked too where it may be read, so that one user's
/// run does not keep another's out of a shared state folder for good.
LockAttempt acquireInstanceLock(const std::string& dir, const std::string& name);

/// Takes the lock of folder itself, which every process of every user that may
/// read the folder sees, however it names the folder: by the folder itself on
/// POSIX (a link, a trailing separator, another mount of it), by its full path
/// without regard to letter case on Windows; nothing is written there. The lock ends with the object
/// or with the process. Failed, with the system's reason, when the folder cannot
/// be opened (kNotFound when it does not exist).
LockAttempt acquireFolderLock(const std::string& folder);

}  // namespace platform
