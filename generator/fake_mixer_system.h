#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/message_box.h"
#include "generator/mixer_system.h"

namespace generator {

/// A mixer system as plain data for tests: the library's songs in position order,
/// the entries every mix yields, and the calls to fail. Records every call as
/// text, such as "selectSong(-7)" or "entryPath(2)".
struct FakeMixerSystem : MixerSystemFactory {
  struct Song {
    std::int32_t id;
    std::string path;
    bool mixable;
  };

  Status createMixer(std::unique_ptr<Mixer>* mixer) override;
  Status createSongLibrary(std::unique_ptr<SongLibrary>* library) override;

  /// Fails the nth (1-based) call whose text is call with status.
  void failAt(const std::string& call, int nth, Status status) {
    failures[call] = {nth, std::move(status)};
  }
  /// The status for a call about to be made, recording it.
  Status record(const std::string& call);
  int count(const std::string& call) const;

  std::vector<Song> songs;
  std::vector<std::string> mixEntries;
  std::map<std::string, std::pair<int, Status>> failures;
  std::vector<std::string> calls;
  std::int32_t selectedForPath = 0;
  std::int32_t selectedForMix = 0;
  std::int32_t mixCountValue = 0;
};

/// Boxes as a record.
struct FakeMessageBox : core::MessageBox {
  struct Shown {
    core::MessageIcon icon;
    std::string caption;
    std::string text;
  };
  void show(core::MessageIcon icon, const std::string& caption, const std::string& text) override {
    shown.push_back({icon, caption, text});
  }
  std::vector<Shown> shown;
};

}  // namespace generator
