#pragma once

#include <cstddef>
#include <cstdint>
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
  /// Milliseconds the program may run; once they have passed it is ended
  /// (kTimedOut). 0: no limit.
  std::uint32_t timeLimitMs = 0;
  /// Asked on the calling thread at least every kFollowStepMs while the program
  /// runs; when it answers true the program is ended (kStopped). May be empty.
  std::function<bool()> stopRequested;
};

/// Longest pause between two looks at a running program: its end, its output,
/// its time limit and ProcessRequest::stopRequested.
constexpr std::uint32_t kFollowStepMs = 20;
/// How long a program that is being ended has to end by itself before it is
/// killed.
constexpr std::uint32_t kEndGraceMs = 500;

/// How a program run ended.
enum class ProcessEnd {
  kNotStarted,  ///< it could not be started; reason says why
  kExited,      ///< it ended by itself; exitCode holds its code
  kKilled,      ///< a signal or the system ended it; reason says how
  kTimedOut,    ///< it ran past ProcessRequest::timeLimitMs and was ended
  kStopped,     ///< ProcessRequest::stopRequested answered true and it was ended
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
  /// every path kept whole, without a console window (Windows), its standard
  /// input empty, in a group of its own
  /// together with the processes it starts (a process group on POSIX, a job
  /// object on Windows), and follows it until it has ended. Its standard error
  /// is read while it runs, not before the wait: the call returns as soon as
  /// the program itself has ended, with the output that had come by then, even
  /// when a process it started still holds its standard error open.
  /// The program is ended when request.timeLimitMs has passed (kTimedOut) or
  /// request.stopRequested answers true (kStopped): it and its group are asked
  /// to end (SIGTERM; on Windows the job is terminated at once), killed after
  /// kEndGraceMs if they have not, and the call returns once the program is
  /// gone. reason then says why in words. Calling thread only.
  virtual ProcessResult runAndWait(const ProcessRequest& request) = 0;
};

/// The machine's process runner; lives as long as the process.
ProcessRunner& systemProcessRunner();

}  // namespace platform
