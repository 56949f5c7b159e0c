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

}  // namespace testing_support::test_audio
