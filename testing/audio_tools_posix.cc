/*
 * Runs the tool through the platform's process runner and waits for it to end.
 */
#include "platform/process.h"
#include "testing/audio_tools.h"

namespace testing_support {

bool runAudioTool(const std::string& program, const std::vector<std::string>& args) {
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait({program, args});
  // The exit code counts only if the tool started.
  return result.started() && result.exitCode == 0;
}

}  // namespace testing_support
