#include <fcntl.h>     // O_CLOEXEC, O_RDONLY
#include <signal.h>    // sigset_t
#include <spawn.h>     // posix_spawn()
#include <sys/wait.h>  // waitpid()
#include <unistd.h>    // pipe(), read(), close()

#include <cerrno>
#include <cstring>  // strsignal()

#include "platform/process.h"
#include "platform/system_error.h"

extern char** environ;

namespace platform {
namespace {

// Hands every complete line of text to onLine; keeps an unfinished rest in pending.
void splitLines(std::string* pending, const std::function<void(const std::string&)>& onLine) {
  std::size_t end;
  while ((end = pending->find('\n')) != std::string::npos) {
    std::string line = pending->substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (onLine) onLine(line);
    pending->erase(0, end + 1);
  }
}

void keepErrorOutput(const char* data, std::size_t size, std::string* kept) {
  std::size_t room = kMostErrorOutput - kept->size();
  kept->append(data, size < room ? size : room);
}

void readErrorLines(int fd, const std::function<void(const std::string&)>& onLine, std::string* kept) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    keepErrorOutput(buffer, static_cast<std::size_t>(n), kept);
    pending.append(buffer, static_cast<std::size_t>(n));
    splitLines(&pending, onLine);
  }
  if (!pending.empty() && onLine) onLine(pending);
}

void waitForEnd(pid_t pid, ProcessResult* result) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result->end = ProcessEnd::kKilled;
      result->reason = "waitpid(): " + systemErrorText(errno);
      return;
    }
  }
  if (WIFEXITED(status)) {
    result->end = ProcessEnd::kExited;
    result->exitCode = WEXITSTATUS(status);
  } else {
    result->end = ProcessEnd::kKilled;
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result->reason = "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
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
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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
    readErrorLines(errors[0], request.onErrorLine, &result.errorOutput);
    close(errors[0]);
    waitForEnd(pid, &result);
    return result;
  }
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static PosixProcessRunner runner;
  return runner;
}

}  // namespace platform
