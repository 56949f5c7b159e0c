#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// Most bytes of a program's standard error that a ProcessResult keeps (the
/// first ones); every line still reaches ProcessRequest::onErrorLine.
constexpr std::size_t kMostErrorOutput = 64 * 1024;

/// A program to start and how to follow it.
struct ProcessRequest {
  std::string program;
  std::vector<std::string> args;
  /// Handed each line the program writes to its standard error, without its
  /// line end, on the calling thread as it arrives. May be empty.
  std::function<void(const std::string&)> onErrorLine;
};

/// How a program run ended.
enum class ProcessEnd {
  kNotStarted,  ///< it could not be started; reason says why
  kExited,      ///< it ended by itself; exitCode holds its code
  kKilled,      ///< a signal or the system ended it; reason says how
};

/// What became of a program started with ProcessRunner::runAndWait.
struct ProcessResult {
  ProcessEnd end = ProcessEnd::kNotStarted;
  int exitCode = -1;        ///< the program's exit code when kExited, -1 otherwise
  std::string reason;       ///< the system's words when not kExited, empty otherwise
  std::string errorOutput;  ///< its standard error, at most kMostErrorOutput bytes

  bool started() const { return end != ProcessEnd::kNotStarted; }
};

/// Starts programs and waits for them to end.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  /// Starts request.program with request.args, never through a shell and with
  /// every path kept whole, its standard input empty, and waits without a time
  /// limit until it has ended.
  virtual ProcessResult runAndWait(const ProcessRequest& request) = 0;
};

/// The machine's process runner; lives as long as the process.
ProcessRunner& systemProcessRunner();

}  // namespace platform
