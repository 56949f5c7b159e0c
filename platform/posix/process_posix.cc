#include <fcntl.h>     // O_CLOEXEC, O_RDONLY
#include <signal.h>    // sigset_t
#include <spawn.h>     // posix_spawn()
#include <sys/wait.h>  // waitpid()
#include <unistd.h>    // pipe(), read(), close()

#include <cerrno>
#include <cstring>

#include "platform/process.h"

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

void readErrorLines(int fd, const std::function<void(const std::string&)>& onLine) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    splitLines(&pending, onLine);
  }
  if (!pending.empty() && onLine) onLine(pending);
}

int waitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PosixProcessRunner : public ProcessRunner {
 public:
  ProcessResult runAndWait(const std::string& program, const std::vector<std::string>& args,
                           const std::function<void(const std::string&)>& onErrorLine) override {
    ProcessResult result;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
      result.error = std::string("pipe(): ") + std::strerror(errno);
      return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The caller may block termination signals (the watcher takes them on a
    // thread of its own); the program starts with none blocked and the default
    // handling, so that it can still be ended.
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
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    if (rc != 0) {
      close(errors[0]);
      result.error = "posix_spawn(" + program + "): " + std::strerror(rc);
      return result;
    }
    result.started = true;
    readErrorLines(errors[0], onErrorLine);
    close(errors[0]);
    result.exitCode = waitForExit(pid);
    return result;
  }
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static PosixProcessRunner runner;
  return runner;
}

}  // namespace platform
