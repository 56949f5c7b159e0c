#pragma once

#include <cstdint>
#include <string>

namespace generator {

/// Outcome of one operation: success, or an error number with its description as
/// the failing operation reports them (they go into the generator's error boxes).
struct Status {
  bool ok = true;
  std::int32_t number = 0;
  std::string description;

  static Status success() { return Status{}; }
  static Status failure(std::int32_t number, std::string description) {
    return Status{false, number, std::move(description)};
  }
};

/// Error numbers of the generator's own file operations.
constexpr std::int32_t kErrorCannotOpenFile = 53;
constexpr std::int32_t kErrorCannotReadFile = 57;
constexpr std::int32_t kErrorPastEndOfFile = 62;
constexpr std::int32_t kErrorCannotWriteFile = 75;

}  // namespace generator
