#pragma once

#include <cstdint>
#include <string>

namespace songlib {

/// Outcome of one operation of the library and of the generator that reaches it
/// through the library's port: success, or an error number with its description
/// as the failing operation reports them (SQLite's numbers, the library's own in
/// songlib/errors.h, the generator's file errors in generator/file_errors.h).
/// The generator shows them in its error boxes ("Error 75: ..."); the song
/// library's command line prints them.
struct Status {
  bool ok = true;
  std::int32_t number = 0;
  std::string description;

  static Status success() { return Status{}; }
  static Status failure(std::int32_t number, std::string description) {
    return Status{false, number, std::move(description)};
  }
};

}  // namespace songlib
