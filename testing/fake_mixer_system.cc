/*
 * Stands in for a mixer and a song library, answering from vectors the test fills. Both fakes
 * share one FakeMixerSystem and pass their calls through record(), which logs the text and decides
 * whether this occurrence fails. The selected songs live in the system, so they outlast the mixer
 * that chose them. The system must outlive the objects it hands out, because even their
 * destructors write to its log.
 */
#include "testing/fake_mixer_system.h"

#include <algorithm>

namespace testing_support {
namespace {

using core::Status;
using generator::Mixer;
using generator::SongLibrary;

const FakeMixerSystem::Song* findSong(const FakeMixerSystem& system, std::int32_t id) {
  for (const auto& song : system.songs) {
    if (song.id == id) return &song;
  }
  return nullptr;
}

class FakeMixer : public Mixer {
 public:
  explicit FakeMixer(FakeMixerSystem& system) : system_(system) {}
  Status setOpenOption(std::int32_t option) override {
    return system_.record("setOpenOption(" + std::to_string(option) + ")");
  }
  Status open() override { return system_.record("open"); }
  Status selectSong(std::int32_t id) override {
    Status status = system_.record("selectSong(" + std::to_string(id) + ")");
    // The sign picks the purpose: selectSong(-7) makes 7 the song whose path entryPath(-1) gives,
    // while selectSong(7) makes it the one that isMixable() and mix() use. A failed call leaves
    // both selections as they were.
    if (status.ok && id < 0) system_.selectedForPath = -id;
    if (status.ok && id >= 0) system_.selectedForMix = id;
    return status;
  }
  Status entryPath(std::int32_t index, std::string* path) override {
    Status status = system_.record("entryPath(" + std::to_string(index) + ")");
    if (!status.ok) return status;
    // Index -1 means the song selected by a negative id, with an empty path if the library has no
    // such song. From 1 up the index counts mix entries, so 1 is mixEntries[0].
    if (index == -1) {
      const auto* song = findSong(system_, system_.selectedForPath);
      *path = song ? song->path : std::string();
    } else if (index >= 1 && index <= static_cast<std::int32_t>(system_.mixEntries.size())) {
      *path = system_.mixEntries[index - 1];
    }
    return status;
  }
  Status isMixable(bool* mixable) override {
    Status status = system_.record("isMixable");
    const auto* song = findSong(system_, system_.selectedForMix);
    *mixable = song && song->mixable;
    return status;
  }
  Status setMixSetting1(std::int32_t value) override {
    return system_.record("setMixSetting1(" + std::to_string(value) + ")");
  }
  Status setMixSetting2(std::int32_t value) override {
    return system_.record("setMixSetting2(" + std::to_string(value) + ")");
  }
  // The text carries the selected id, so failAt("mix(7)", 1, status) fails the mix of song 7
  // alone.
  Status mix() override { return system_.record("mix(" + std::to_string(system_.selectedForMix) + ")"); }
  Status mixCount(std::int32_t* count) override {
    *count = static_cast<std::int32_t>(system_.mixEntries.size());
    return system_.record("mixCount");
  }
  // Logged directly instead of through record(), as a destructor has no status to return.
  ~FakeMixer() override { system_.calls.push_back("releaseMixer"); }

 private:
  FakeMixerSystem& system_;
};

class FakeSongLibrary : public SongLibrary {
 public:
  explicit FakeSongLibrary(FakeMixerSystem& system) : system_(system) {}
  Status open() override { return system_.record("library.open"); }
  Status songCount(std::int32_t* count) override {
    *count = static_cast<std::int32_t>(system_.songs.size());
    return system_.record("songCount");
  }
  Status songIdAt(std::int32_t position, std::int32_t* detail, std::int32_t* id) override {
    // The value in detail goes into the logged text, so the caller must set it before the call.
    Status status = system_.record("songIdAt(" + std::to_string(position) + "," +
                                   std::to_string(*detail) + ")");
    if (position >= 1 && position <= static_cast<std::int32_t>(system_.songs.size())) {
      *id = system_.songs[position - 1].id;
    }
    return status;
  }
  ~FakeSongLibrary() override { system_.calls.push_back("releaseLibrary"); }

 private:
  FakeMixerSystem& system_;
};

}  // namespace

Status FakeMixerSystem::createMixer(std::unique_ptr<Mixer>* mixer) {
  Status status = record("createMixer");
  if (status.ok) *mixer = std::make_unique<FakeMixer>(*this);
  return status;
}

Status FakeMixerSystem::createSongLibrary(std::unique_ptr<SongLibrary>* library) {
  Status status = record("createSongLibrary");
  if (status.ok) *library = std::make_unique<FakeSongLibrary>(*this);
  return status;
}

int FakeMixerSystem::count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

Status FakeMixerSystem::record(const std::string& call) {
  calls.push_back(call);
  auto failure = failures.find(call);
  // The call is already in the log here, so its first occurrence counts as 1. After failAt("open",
  // 2, status) the first open succeeds, the second returns status and the third succeeds again.
  if (failure != failures.end() && failure->second.first == count(call)) return failure->second.second;
  return Status::success();
}

}  // namespace testing_support
