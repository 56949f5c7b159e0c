#include <fcntl.h>     // open()
#include <sys/stat.h>  // fstat()
#include <unistd.h>    // pread(), close()

#include <cerrno>

#include "platform/read_only_file.h"
#include "platform/system_error.h"

namespace platform {
namespace {

class PosixReadOnlyFile : public ReadOnlyFile {
 public:
  PosixReadOnlyFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~PosixReadOnlyFile() override { close(fd_); }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  std::int64_t size() const override { return size_; }

  std::int64_t readAt(std::int64_t offset, char* buffer, std::int64_t length) override {
    std::int64_t done = 0;
    while (done < length) {
      const ssize_t n = pread(fd_, buffer + done, static_cast<std::size_t>(length - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += n;
    }
    return done;
  }

 private:
  const int fd_;
  const std::int64_t size_;
};

}  // namespace

Result openReadOnlyFile(const std::string& path, std::unique_ptr<ReadOnlyFile>* file) {
  file->reset();
  // Without O_NONBLOCK a named pipe would hold the caller until a writer came.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return systemErrorResult(errno);
  struct stat info {};
  Result opened;
  if (fstat(fd, &info) != 0) opened = systemErrorResult(errno);
  else if (S_ISDIR(info.st_mode)) opened = systemErrorResult(EISDIR);
  else if (!S_ISREG(info.st_mode)) opened = Result::failure(Outcome::kFailed, "not a regular file");
  if (!opened) {
    close(fd);
    return opened;
  }
  *file = std::make_unique<PosixReadOnlyFile>(fd, static_cast<std::int64_t>(info.st_size));
  return Result::success();
}

}  // namespace platform
