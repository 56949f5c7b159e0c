#include <fcntl.h>     // open()
#include <sys/file.h>  // flock()
#include <unistd.h>    // readlink(), close()

#include <cerrno>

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

}  // namespace

std::string executablePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

LockAttempt acquireInstanceLock(const std::string& dir, const std::string& name) {
  // A lock file in the folder: the lock belongs to one folder and the kernel
  // drops it when the process ends, however it ends.
  LockAttempt attempt;
  attempt.path = dir + "." + name + ".lock";
  int fd = open(attempt.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    attempt.result = openFailure(attempt.path, errno);
    return attempt;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      attempt.heldElsewhere = true;
    } else {
      attempt.result = systemErrorResult(error);
    }
    return attempt;
  }
  attempt.lock = std::make_unique<FlockInstanceLock>(fd);
  return attempt;
}

}  // namespace platform
