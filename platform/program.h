#pragma once

#include <memory>
#include <string>

#include "platform/result.h"

namespace platform {

/// Full path of the running executable; empty when it cannot be found.
std::string executablePath();

/// Held while a program runs, so that a second instance can tell it is not alone.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

/// What came of an attempt to take the single-instance lock.
struct LockAttempt {
  std::unique_ptr<InstanceLock> lock;  ///< set when the lock was taken
  bool heldElsewhere = false;          ///< not taken because another process holds it
  std::string path;                    ///< the lock file
  /// Failed, with the system's reason, when the lock file could not be created,
  /// opened or locked for any reason but another holder (a folder the program
  /// may not write, another user's file).
  Result result;
};

/// Takes the single-instance lock named name for dir (ending with its
/// separator). The lock ends with the object or with the process.
LockAttempt acquireInstanceLock(const std::string& dir, const std::string& name);

}  // namespace platform
