#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace testing_support {

/// One program start that a FakeProcessRunner was asked for.
struct FakeProcessStart {
  std::string program;
  std::vector<std::string> args;
};

/// Starts nothing: records each start and plays the program's part through
/// onRun (for example writing a result file). Programs not in installed are not
/// started. errorLines are handed over as the program's standard error.
class FakeProcessRunner : public platform::ProcessRunner {
 public:
  platform::ProcessResult runAndWait(const std::string& program, const std::vector<std::string>& args,
                                     const std::function<void(const std::string&)>& onErrorLine) override;

  std::vector<std::string> installed;
  std::function<void(const FakeProcessStart&)> onRun;
  std::vector<std::string> errorLines;
  std::vector<FakeProcessStart> starts;
};

}  // namespace testing_support
