#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "generator/mixer_system.h"

namespace testing_support {

/// A mixer system as plain data for tests: the library's songs in position order,
/// the entries every mix yields, and the calls to fail. Records every call as
/// text, such as "selectSong(-7)" or "entryPath(2)".
struct FakeMixerSystem : generator::MixerSystemFactory {
  struct Song {
    std::int32_t id;
    std::string path;
    bool mixable;
  };

  core::Status createMixer(std::unique_ptr<generator::Mixer>* mixer) override;
  core::Status createSongLibrary(std::unique_ptr<generator::SongLibrary>* library) override;

  /// Fails the nth (1-based) call whose text is call with status.
  void failAt(const std::string& call, int nth, core::Status status) {
    failures[call] = {nth, std::move(status)};
  }
  /// The status for a call about to be made, recording it.
  core::Status record(const std::string& call);
  int count(const std::string& call) const;

  std::vector<Song> songs;
  std::vector<std::string> mixEntries;
  std::map<std::string, std::pair<int, core::Status>> failures;
  std::vector<std::string> calls;
  std::int32_t selectedForPath = 0;
  std::int32_t selectedForMix = 0;
  std::int32_t mixCountValue = 0;
};

}  // namespace testing_support
