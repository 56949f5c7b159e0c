#pragma once

#include <string>

#include "testing/temp_dir.h"

namespace testing_support::test_audio {

/// Runs `sox <soxArguments>` (words separated by blanks) with each word "%o"
/// replaced by the path of name in dir;
/// returns that path, or an empty text when sox failed.
std::string makeWithSox(const testing_support::TempDir& dir, const std::string& name,
                        const std::string& soxArguments);

/// Writes a mono 16-bit file of synthesised sound: `sox -n -r rate -c 1 -b 16 <file> <effects>`.
std::string synthesise(const testing_support::TempDir& dir, const std::string& name,
                       const std::string& effects, int rate = 44100);

/// A 30-second drum track at bpm: a kick on beats 1 and 3, a snare on 2 and 4, and
/// a hi-hat 12 dB down on the eighth notes between.
std::string drumTrack(const testing_support::TempDir& dir, double bpm);

}  // namespace testing_support::test_audio
