#pragma once

#include <memory>
#include <string>

namespace platform {

/// A library of the system loaded while the program runs, kept loaded as long as the
/// object lives. POSIX systems only: the Windows build links what it needs.
class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;
  /// The address of the function or variable called name; null when the library has
  /// none.
  virtual void* symbol(const char* name) const = 0;
};

/// Loads the library file name (a bare file name is looked for where the system
/// looks for libraries), with everything it needs; null, with the system's reason in
/// *error, when it cannot be loaded.
std::unique_ptr<SharedLibrary> loadSharedLibrary(const std::string& name, std::string* error);

}  // namespace platform
