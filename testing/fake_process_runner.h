#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testing_support {

/// One program start that a FakeProcessRunner was asked for.
struct FakeProcessStart {
  std::string program;
  std::vector<std::string> args;
  std::uint32_t timeLimitMs = 0;
  bool stoppable = false;  ///< the request could be stopped by its caller
};

/// Starts nothing: records each start and plays the program's part through
/// onRun (for example writing a result file). Programs not in installed are not
/// started ("No such file or directory"). errorLines are handed over as the
/// program's standard error; it exits with exitCode, or ends as end says
/// (kTimedOut, kStopped: as if the runner had ended it).
class FakeProcessRunner : public platform::ProcessRunner {
 public:
  platform::ProcessResult runAndWait(const platform::ProcessRequest& request) override;

  std::vector<std::string> installed;
  std::function<void(const FakeProcessStart&)> onRun;
  std::vector<std::string> errorLines;
  /// Called after errorLines[index] was handed over (may be empty), as time
  /// passes while a program runs.
  std::function<void(std::size_t index)> afterLine;
  int exitCode = 0;
  platform::ProcessEnd end = platform::ProcessEnd::kExited;
  std::vector<FakeProcessStart> starts;
};

}  // namespace testing_support
