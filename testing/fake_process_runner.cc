/*
 * Answers a run request in a fixed order: the start is recorded, the program looked up, the error
 * lines delivered one by one, and onRun called last, just before the result returns.
 */
#include "testing/fake_process_runner.h"

#include <algorithm>

#include "testing/fake_reasons.h"

namespace testing_support {

platform::ProcessResult FakeProcessRunner::runAndWait(const platform::ProcessRequest& request) {
  // Recorded before the lookup, so a program that is not installed still shows up in starts.
  starts.push_back({request.program, request.args, request.timeLimitMs, static_cast<bool>(request.stopRequested)});
  platform::ProcessResult result;
  if (std::find(installed.begin(), installed.end(), request.program) == installed.end()) {
    result.reason = fakeNotFound().reason;
    return result;
  }
  result.end = end;
  // An end other than kExited gives -1, whatever exitCode holds.
  result.exitCode = end == platform::ProcessEnd::kExited ? exitCode : -1;
  if (end == platform::ProcessEnd::kTimedOut) result.reason = "still running after its time limit, ended";
  if (end == platform::ProcessEnd::kStopped) result.reason = "ended because the caller is stopping";
  for (std::size_t i = 0; i < errorLines.size(); ++i) {
    result.errorOutput += errorLines[i] + "\n";
    if (request.onErrorLine) request.onErrorLine(errorLines[i]);
    if (afterLine) afterLine(i);
  }
  if (onRun) onRun(starts.back());
  return result;
}

}  // namespace testing_support
