#include <fcntl.h>     // open()
#include <sys/file.h>  // flock()
#include <unistd.h>    // readlink(), close(), getpid()

#include <cerrno>

#include "platform/posix/lock_holder_posix.h"
#include "platform/posix/no_follow.h"
#include "platform/program.h"
#include "platform/system_error.h"

namespace platform {
namespace {

class FlockInstanceLock : public InstanceLock {
 public:
  explicit FlockInstanceLock(int fd) : fd_(fd) {}
  ~FlockInstanceLock() override { close(fd_); }

 private:
  int fd_;
};

// Locks fd for attempt, which then holds it, or closes fd and says why not.
void lockOrClose(int fd, LockAttempt* attempt) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    attempt->lock = std::make_unique<FlockInstanceLock>(fd);
    return;
  }
  int error = errno;
  if (error == EWOULDBLOCK) {
    attempt->heldElsewhere = true;
    attempt->holder = flockHolderOf(fd);
  } else {
    attempt->result = systemErrorResult(error);
  }
  close(fd);
}

}  // namespace

long currentProcessId() { return static_cast<long>(getpid()); }

std::string executablePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

LockAttempt acquireInstanceLock(const std::string& dir, const std::string& name) {
  // A lock file in the folder: the lock belongs to one folder and the kernel
  // drops it when the process ends, however it ends. flock() needs no right to
  // write: another user's lock file that may be read is locked as it is.
  LockAttempt attempt;
  attempt.path = dir + "." + name + ".lock";
  int fd = open(attempt.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  int error = errno;
  // Where that fails too, the first reason is the one to tell.
  if (fd < 0 && error == EACCES) fd = open(attempt.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    attempt.result = openFailure(attempt.path, error);
    return attempt;
  }
  lockOrClose(fd, &attempt);
  return attempt;
}

LockAttempt acquireFolderLock(const std::string& folder) {
  // The lock is on the folder's inode, so every name of the folder meets it.
  LockAttempt attempt;
  attempt.path = folder;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    attempt.result = systemErrorResult(errno);
    return attempt;
  }
  lockOrClose(fd, &attempt);
  return attempt;
}

}  // namespace platform
