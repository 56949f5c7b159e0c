#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

/// What became of a program started with ProcessRunner::runAndWait.
struct ProcessResult {
  bool started = false;  ///< false when the program could not be started
  int exitCode = -1;     ///< the program's exit code, -1 when it did not exit normally
  std::string error;     ///< why it could not be started, empty otherwise
};

/// Starts programs and waits for them to end.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  /// Starts program with args, never through a shell and with every path kept
  /// whole, and waits without a time limit until it has ended. Each line the
  /// program writes to its standard error is handed to onErrorLine (without its
  /// line end) on the calling thread, as it arrives. May be null.
  virtual ProcessResult runAndWait(const std::string& program,
                                   const std::vector<std::string>& args,
                                   const std::function<void(const std::string&)>& onErrorLine) = 0;
};

/// The machine's process runner; lives as long as the process.
ProcessRunner& systemProcessRunner();

}  // namespace platform
