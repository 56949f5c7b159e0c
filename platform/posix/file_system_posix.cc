/*
 * Carries out the FileSystem operations with direct system calls and turns errno into a Result
 * where a call fails. Writing opens the file with O_NOFOLLOW, so a symbolic link at the end of the
 * path is refused through openFailure(), while reading follows links. The plain-file operations
 * look at the file's type first and then hand over to the general ones. The object keeps no state
 * between calls.
 */
#include <dirent.h>    // opendir(), readdir()
#include <fcntl.h>     // open()
#include <sys/stat.h>  // stat(), lstat()
#include <unistd.h>    // read(), write(), close(), unlink()

#include <cerrno>
#include <cstdio>  // rename()

#include "platform/file_system.h"
#include "platform/posix/no_follow.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// The entry's kind; a link is followed to tell whether it leads to a directory.
DirEntry entryOf(const std::string& dir, const dirent* entry) {
  DirEntry listed{entry->d_name, entry->d_type == DT_DIR, entry->d_type == DT_LNK};
  // DT_UNKNOWN means the file system did not supply the type, so only such entries and links cost
  // a further system call.
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return listed;
  struct stat info {};
  std::string path = dir + "/" + entry->d_name;
  if (entry->d_type == DT_UNKNOWN) {
    // An entry that vanished since readdir() stays listed, as neither a folder nor a link.
    if (lstat(path.c_str(), &info) != 0) return listed;
    listed.isLink = S_ISLNK(info.st_mode);
    listed.isDirectory = S_ISDIR(info.st_mode);
    if (!listed.isLink) return listed;
  }
  // stat() follows the link; a dangling one fails here and is listed as a link that is no
  // directory.
  listed.isDirectory = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return listed;
}

// The Result of a call that reports failure through errno.
Result lastError() { return systemErrorResult(errno); }

// write() may take only part of the data: of 100 bytes it may take 60, and the next call then
// starts at offset 60. Empty data succeeds without a call.
Result writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastError();
    // A return of 0 sets no errno, and trying again could loop forever.
    if (n == 0) return systemErrorResult(EIO);
    done += static_cast<std::size_t>(n);
  }
  return Result::success();
}

// Closes fd; a failing close (a delayed write error) fails the write.
Result closeAfterWrite(int fd, Result written) {
  // close() stands first so that the descriptor is released after a failed write too; the earlier
  // error is then the one kept.
  if (close(fd) != 0 && written) return lastError();
  return written;
}

class PosixFileSystem : public FileSystem {
 public:
  Result listDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return lastError();
    while (const dirent* entry = readdir(handle)) {
      entries->push_back(entryOf(dir, entry));
    }
    closedir(handle);
    return Result::success();
  }

  Result canOpenForReading(const std::string& path) override {
    // Without O_NONBLOCK a named pipe would hold the caller until a writer came.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return lastError();
    close(fd);
    return Result::success();
  }

  Result deleteFile(const std::string& path) override {
    return unlink(path.c_str()) == 0 ? Result::success() : lastError();
  }

  Result deletePlainFile(const std::string& path) override {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return lastError();
    // lstat() describes a link itself, so a link to a plain file is refused as well.
    if (!S_ISREG(info.st_mode)) return Result::failure(Outcome::kFailed, "it is not a plain file, so it stays");
    return deleteFile(path);
  }

  Result appendToFile(const std::string& path, const std::string& data) override {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return openFailure(path, errno);
    // One write call with O_APPEND: the kernel places it at the end as a whole.
    ssize_t n = write(fd, data.data(), data.size());
    Result written = Result::success();
    if (n < 0) {
      written = lastError();
    } else if (n != static_cast<ssize_t>(data.size())) {
      // The rest is not sent in a second call, because another writer's data could land between
      // the two pieces. What was taken stays in the file.
      written = systemErrorResult(ENOSPC);  // a short write: the device is full
    }
    return closeAfterWrite(fd, written);
  }

  Result readFile(const std::string& path, std::string* content) override {
    content->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lastError();
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Taken before close(), which may change errno.
        Result failed = lastError();
        close(fd);
        return failed;
      }
      if (n == 0) break;
      content->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return Result::success();
  }

  Result writeFile(const std::string& path, const std::string& content) override {
    // O_TRUNC empties the file at the open, so a write that fails later leaves it empty or cut
    // short. O_NONBLOCK makes the open of a pipe without a reader fail instead of wait.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return openFailure(path, errno);
    return closeAfterWrite(fd, writeAll(fd, content));
  }

  Result renameFile(const std::string& from, const std::string& to) override {
    // An existing file at the new name is replaced in one step; a move to another file system
    // fails.
    return std::rename(from.c_str(), to.c_str()) == 0 ? Result::success() : lastError();
  }

  Result renamePlainFile(const std::string& from, const std::string& to) override {
    struct stat info {};
    if (lstat(from.c_str(), &info) != 0) return lastError();
    if (!S_ISREG(info.st_mode)) return Result::failure(Outcome::kFailed, "it is not a plain file, so it stays");
    return renameFile(from, to);
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  // Built at the first call, which the language makes thread-safe; callers share it and do not own
  // it.
  static PosixFileSystem files;
  return files;
}

}  // namespace platform
