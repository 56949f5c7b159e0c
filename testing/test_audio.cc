/*
 * Makes sound files for tests by running sox. Each step hands back the path of its file, which can
 * then be a word in the arguments of the next: the drum track joins single hits into a pattern and
 * repeats that.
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
  // The split comes before "%o" is replaced, so the output path may hold blanks; a path written
  // into soxArguments itself may not.
  for (std::string word; words >> word;) args.push_back(word == "%o" ? path : word);
  return runAudioTool("/usr/bin/sox", args) ? path : std::string();
}

std::string synthesise(const testing_support::TempDir& dir, const std::string& name,
                       const std::string& effects, int rate) {
  return makeWithSox(dir, name, "-n -r " + std::to_string(rate) + " -c 1 -b 16 %o " + effects);
}

std::string drumTrack(const testing_support::TempDir& dir, double bpm) {
  auto number = [](double value) { return std::to_string(value); };
  // Seconds in an eighth note, 0.25 at 120 bpm. Silence fills each hit up to this length; above
  // 300 bpm the kick's pad would be negative.
  const double eighth = 30.0 / bpm;
  const std::string name = "drums" + number(bpm);
  const std::string kick = synthesise(dir, name + "-kick.wav",
                                      "synth 0.1 sine 100-50 fade q 0.002 0.1 0.08 pad 0 " + number(eighth - 0.1));
  const std::string snare = synthesise(dir, name + "-snare.wav",
                                       "synth 0.09 pinknoise fade q 0.002 0.09 0.08 pad 0 " + number(eighth - 0.09));
  const std::string hat = synthesise(
      dir, name + "-hat.wav",
      "synth 0.03 whitenoise vol 0.5 highpass 5000 fade q 0.001 0.03 0.025 gain -12 pad 0 " + number(eighth - 0.03));
  const std::string bar = makeWithSox(dir, name + "-bar.wav", kick + " " + hat + " " + snare + " " + hat + " %o");
  // At 120 bpm the pattern lasts 1 second and this gives 31; sox plays it once and repeats it 31
  // times, and trim cuts the 32 seconds to 30.
  const int bars = static_cast<int>(30 / (4 * eighth)) + 1;
  return makeWithSox(dir, name + ".wav", bar + " %o repeat " + std::to_string(bars) + " trim 0 30");
}

}  // namespace testing_support::test_audio
