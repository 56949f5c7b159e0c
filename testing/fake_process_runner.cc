#include "testing/fake_process_runner.h"

#include <algorithm>

#include "testing/fake_reasons.h"

namespace testing_support {

platform::ProcessResult FakeProcessRunner::runAndWait(const platform::ProcessRequest& request) {
  starts.push_back({request.program, request.args});
  platform::ProcessResult result;
  if (std::find(installed.begin(), installed.end(), request.program) == installed.end()) {
    result.reason = fakeNotFound().reason;
    return result;
  }
  result.end = platform::ProcessEnd::kExited;
  result.exitCode = exitCode;
  for (const std::string& line : errorLines) {
    result.errorOutput += line + "\n";
    if (request.onErrorLine) request.onErrorLine(line);
  }
  if (onRun) onRun(starts.back());
  return result;
}

}  // namespace testing_support
