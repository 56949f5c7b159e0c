#pragma once

#include <memory>
#include <string>

namespace platform {

/// Full path of the running executable; empty when it cannot be found.
std::string executablePath();

/// Held while a program runs, so that a second instance can tell it is not alone.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

/// Takes the single-instance lock named name for programDir. Null when another
/// process holds it. The lock ends with the object or with the process.
std::unique_ptr<InstanceLock> acquireInstanceLock(const std::string& programDir,
                                                  const std::string& name);

}  // namespace platform
