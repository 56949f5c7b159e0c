#include <fcntl.h>     // open()
#include <sys/file.h>  // flock()
#include <unistd.h>    // readlink(), close()

#include "platform/program.h"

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

std::unique_ptr<InstanceLock> acquireInstanceLock(const std::string& programDir,
                                                  const std::string& name) {
  // A lock file beside the program: the lock belongs to one program directory and
  // the kernel drops it when the process ends, however it ends.
  std::string path = programDir + "." + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<FlockInstanceLock>(fd);
}

}  // namespace platform
