#pragma once

#include <map>
#include <string>
#include <vector>

#include "songlib/music_library.h"

namespace testing_support {

/// A music library as plain data for tests: the answer of findSong, the entries
/// of every mix, and the calls to fail. Records every call as text: "open",
/// "findSong(Rock\Song.mp3)", "mixAround(7)".
struct FakeMusicLibrary : songlib::MusicLibrary {
  songlib::Status open() override;
  songlib::Status findSong(const std::string& matchName, songlib::FoundSong* found) override;
  songlib::Status mixAround(const songlib::FoundSong& seed, const songlib::MixSettings& settings,
                         std::vector<songlib::MixEntry>* entries) override;

  /// The status for a call about to be made, recording it: failures[call], or success.
  songlib::Status record(const std::string& call);

  songlib::FoundSong song;                ///< what findSong answers
  std::vector<songlib::MixEntry> mix;     ///< what mixAround answers
  std::map<std::string, songlib::Status> failures;
  std::vector<std::string> calls;
};

}  // namespace testing_support
