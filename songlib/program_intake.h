#pragma once

#include <cstdint>
#include <string>

#include "songlib/song_intake.h"

namespace platform {
class ProcessRunner;
}

namespace songlib {

/// Longest time a song's intake may take: its tags, and the analysis of its
/// first five minutes.
constexpr std::uint32_t kSongIntakeLimitMs = 10000;

/// The intake by the songlib program: "songlib --db CATALOG scan --jobs 1 --analyse FILE",
/// run within limitMs (ended after). Calling thread only.
class ProgramIntake : public SongIntake {
 public:
  ProgramIntake(std::string songlibProgram, platform::ProcessRunner& runner, std::uint32_t limitMs = kSongIntakeLimitMs);
  Status takeIn(const std::string& catalogPath, const std::string& file, std::string* report) override;

 private:
  std::string program_;
  platform::ProcessRunner& runner_;
  std::uint32_t limitMs_;
};

}  // namespace songlib
