/*
 * Plays a music library from data the test sets. Each call is recorded as text, and the same text
 * is the key that picks a scripted failure.
 */
#include "testing/fake_music_library.h"

namespace testing_support {

songlib::Status FakeMusicLibrary::open() { return record("open"); }

songlib::Status FakeMusicLibrary::findSong(const std::string& matchName, songlib::FoundSong* found) {
  // A failure empties *found, so no song of an earlier call stays in it.
  songlib::Status status = record("findSong(" + matchName + ")");
  *found = status.ok ? song : songlib::FoundSong();
  return status;
}

songlib::Status FakeMusicLibrary::mixAround(const songlib::FoundSong& seed, const songlib::MixSettings& /*settings*/,
                                         std::vector<songlib::MixEntry>* entries) {
  songlib::Status status = record("mixAround(" + std::to_string(seed.id) + ")");
  *entries = status.ok ? mix : std::vector<songlib::MixEntry>();
  return status;
}

songlib::Status FakeMusicLibrary::record(const std::string& call) {
  calls.push_back(call);
  // The entry is not used up: "mixAround(7)" fails on each call while it is listed.
  auto failure = failures.find(call);
  return failure != failures.end() ? failure->second : songlib::Status::success();
}

}  // namespace testing_support
