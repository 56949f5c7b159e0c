/*
 * Turns a text of blank-separated words into a sox command line and runs it, giving a test a sound
 * file in its temporary directory.
 */
#include "testing/test_audio.h"

#include <sstream>
#include <vector>

#include "testing/audio_tools.h"

namespace testing_support::test_audio {

std::string makeWithSox(const testing_support::TempDir& dir, const std::string& name,
                        const std::string& soxArguments) {
  const std::string path = dir.file(name);
  std::vector<std::string> args = {"-q"};
  std::istringstream words(soxArguments);
  // Only a whole word "%o" is replaced, and after the split, so blanks in the path stay within one
  // argument. Quotes in soxArguments do not group words.
  for (std::string word; words >> word;) args.push_back(word == "%o" ? path : word);
  return runAudioTool("/usr/bin/sox", args) ? path : std::string();
}

std::string synthesise(const testing_support::TempDir& dir, const std::string& name,
                       const std::string& effects, int rate) {
  return makeWithSox(dir, name, "-n -r " + std::to_string(rate) + " -c 1 -b 16 %o " + effects);
}

}  // namespace testing_support::test_audio
