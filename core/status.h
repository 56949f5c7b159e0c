#pragma once

#include <cstdint>
#include <string>

namespace core {

/// Outcome of one operation: success, or an error number with its description as
/// the failing operation reports them (the generator shows them in its error
/// boxes; the song library prints them).
struct Status {
  bool ok = true;
  std::int32_t number = 0;
  std::string description;

  static Status success() { return Status{}; }
  static Status failure(std::int32_t number, std::string description) {
    return Status{false, number, std::move(description)};
  }
};

}  // namespace core
