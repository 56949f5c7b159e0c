#include "testing/fake_process_runner.h"

#include <algorithm>

namespace testing_support {

platform::ProcessResult FakeProcessRunner::runAndWait(const std::string& program,
                                                      const std::vector<std::string>& args,
                                                      const std::function<void(const std::string&)>& onErrorLine) {
  starts.push_back({program, args});
  platform::ProcessResult result;
  if (std::find(installed.begin(), installed.end(), program) == installed.end()) {
    result.error = "no such program: " + program;
    return result;
  }
  result.started = true;
  result.exitCode = 0;
  for (const std::string& line : errorLines) {
    if (onErrorLine) onErrorLine(line);
  }
  if (onRun) onRun(starts.back());
  return result;
}

}  // namespace testing_support
