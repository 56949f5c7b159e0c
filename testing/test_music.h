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
/// by the Debian tools sox, lame, flac and oggenc, and the ffmpeg command line for
/// the other formats; the kind follows the extension (.wav without tags, .mp3,
/// .flac, .ogg; .opus, .m4a (AAC), .wma, .aiff, .aif, .wv by ffmpeg). sound: the
/// sox synth arguments after the length, separated by spaces ("sine 440",
/// "pinknoise", "square 220 tremolo 6 80"). encoder: for the ffmpeg formats, another
/// encoder than the usual one ("alac" for Apple Lossless in .m4a). false when a tool
/// failed.
bool makeMusicFile(const std::string& path, const TestTags& tags, double seconds = 0.3,
                   const std::string& sound = "sine 440", const std::string& encoder = "");

}  // namespace testing_support
