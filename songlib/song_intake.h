#pragma once

#include <string>

#include "songlib/status.h"

namespace songlib {

/// Takes a music file that is new to a catalog into it at once: reads its tags
/// and analyses its sound, as a scan and an analysis of its place would.
class SongIntake {
 public:
  virtual ~SongIntake() = default;
  /// Scans and analyses file, a local file below a root of the catalog at
  /// catalogPath, and returns once the catalog holds what came of it. report is
  /// given what the reading and the analysis had to say of the file (why it was
  /// skipped or failed), in one line; empty when nothing. A failure says why
  /// the intake could not be done.
  virtual Status takeIn(const std::string& catalogPath, const std::string& file, std::string* report) = 0;
};

}  // namespace songlib
