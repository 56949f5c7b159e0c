#pragma once

#include <string>

namespace testing_support {

/// Tags of a music file made for a test.
struct TestTags {
  std::string artist;
  std::string genre;
  std::string album;
  std::string title;
  int year = 0;
};

/// Makes a real, short music file at path (folders created) with the tags given,
/// by the Debian tools sox, lame, flac and oggenc; the kind follows the
/// extension (.wav without tags, .mp3, .flac, .ogg). sound: the sox synth
/// arguments after the length, separated by spaces ("sine 440", "pinknoise",
/// "square 220 tremolo 6 80"). false when a tool failed.
bool makeMusicFile(const std::string& path, const TestTags& tags, double seconds = 0.3,
                   const std::string& sound = "sine 440");

}  // namespace testing_support
