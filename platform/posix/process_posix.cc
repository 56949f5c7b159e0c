#include <fcntl.h>     // O_CLOEXEC, O_RDONLY, fcntl()
#include <poll.h>      // poll()
#include <signal.h>    // sigset_t, kill()
#include <spawn.h>     // posix_spawn()
#include <sys/wait.h>  // waitpid()
#include <unistd.h>    // pipe(), read(), close()

#include <cerrno>
#include <cstring>  // strsignal()
#include <ctime>    // clock_gettime(), nanosleep()

#include "platform/error_lines.h"
#include "platform/process.h"
#include "platform/system_error.h"

extern char** environ;

namespace platform {
namespace {

std::uint64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void sleepMs(std::uint32_t ms) {
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// The read end of the program's standard error, read without blocking: the
// program's end, not the pipe's, ends the run.
class ErrorReader {
 public:
  ErrorReader(int fd, const std::function<void(const std::string&)>& onLine, std::string* kept)
      : fd_(fd), lines_(onLine, kept) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }

  // Waits at most ms for output and takes what has come; once every writer has
  // closed the pipe it only waits.
  void readFor(std::uint32_t ms) {
    if (closed_) {
      sleepMs(ms);
      return;
    }
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(ms)) > 0) takeAvailable();
  }

  // Takes what the pipe holds now, a bounded amount, so that a flood cannot keep
  // the caller from looking at the program.
  void takeAvailable() {
    char buffer[4096];
    for (int reads = 0; !closed_ && reads < 16; ++reads) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) closed_ = true;
      if (n <= 0) return;
      lines_.add(buffer, static_cast<std::size_t>(n));
    }
  }

  // The last, unfinished line.
  void finish() { lines_.finish(); }

 private:
  int fd_;
  ErrorLines lines_;
  bool closed_ = false;
};

void setEnd(int status, ProcessResult* result) {
  if (WIFEXITED(status)) {
    result->end = ProcessEnd::kExited;
    result->exitCode = WEXITSTATUS(status);
    return;
  }
  result->end = ProcessEnd::kKilled;
  int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result->reason = "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// Asks the program and its process group to end, kills them after the grace
// period, and reaps the program.
void endGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  int status = 0;
  for (std::uint64_t until = monotonicMs() + kEndGraceMs; monotonicMs() < until;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      kill(-pid, SIGKILL);  // what it started and left behind
      return;
    }
    sleepMs(10);
  }
  kill(-pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Why a run was cut short, in words.
std::string endedText(ProcessEnd end, std::uint32_t limitMs) {
  if (end == ProcessEnd::kTimedOut) return "still running after " + std::to_string(limitMs) + " ms, ended";
  return "ended because the caller is stopping";
}

// Follows the running program: its output, its end, its time limit and the
// caller's stop, each looked at every kFollowStepMs.
void followRun(pid_t pid, const ProcessRequest& request, ErrorReader& reader, ProcessResult* result) {
  std::uint64_t start = monotonicMs();
  for (;;) {
    reader.readFor(kFollowStepMs);
    int status = 0;
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      reader.takeAvailable();  // what it wrote just before its end
      setEnd(status, result);
      return;
    }
    if (ended < 0 && errno != EINTR) {
      result->end = ProcessEnd::kKilled;
      result->reason = "waitpid(): " + systemErrorText(errno);
      return;
    }
    bool late = request.timeLimitMs > 0 && monotonicMs() - start >= request.timeLimitMs;
    bool stopping = !late && request.stopRequested && request.stopRequested();
    if (late || stopping) {
      endGroup(pid);
      reader.takeAvailable();
      result->end = late ? ProcessEnd::kTimedOut : ProcessEnd::kStopped;
      result->reason = endedText(result->end, request.timeLimitMs);
      return;
    }
  }
}

// The program starts with standard error on the pipe, standard input empty, no
// signals blocked and SIGINT/SIGTERM handled by default: the caller may block
// termination signals (the watcher takes them on a thread of its own), and the
// program must still be able to be ended.
int spawn(const ProcessRequest& request, int errorFd, pid_t* pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A process group of its own, so that it can be ended with what it starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  int rc = posix_spawn(pid, request.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

class PosixProcessRunner : public ProcessRunner {
 public:
  ProcessResult runAndWait(const ProcessRequest& request) override {
    ProcessResult result;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
      result.reason = "pipe(): " + systemErrorText(errno);
      return result;
    }
    pid_t pid = 0;
    int rc = spawn(request, errors[1], &pid);
    close(errors[1]);
    if (rc != 0) {
      close(errors[0]);
      result.reason = systemErrorText(rc);
      return result;
    }
    ErrorReader reader(errors[0], request.onErrorLine, &result.errorOutput);
    followRun(pid, request, reader, &result);
    reader.finish();
    close(errors[0]);
    return result;
  }
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static PosixProcessRunner runner;
  return runner;
}

}  // namespace platform
