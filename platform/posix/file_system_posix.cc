#include <dirent.h>    // opendir(), readdir()
#include <fcntl.h>     // open()
#include <sys/stat.h>  // stat()
#include <unistd.h>    // read(), write(), close(), unlink()

#include <cerrno>
#include <cstdio>  // rename()

#include "platform/file_system.h"

namespace platform {
namespace {

bool isDirectoryEntry(const std::string& dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  struct stat info {};
  std::string path = dir + "/" + entry->d_name;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class PosixFileSystem : public FileSystem {
 public:
  bool listDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return false;
    while (const dirent* entry = readdir(handle)) {
      entries->push_back(DirEntry{entry->d_name, isDirectoryEntry(dir, entry)});
    }
    closedir(handle);
    return true;
  }

  bool canOpenForReading(const std::string& path) override {
    // Without O_NONBLOCK a named pipe would hold the caller until a writer came.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  bool deleteFile(const std::string& path) override { return unlink(path.c_str()) == 0; }

  bool appendToFile(const std::string& path, const std::string& data) override {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // One write call with O_APPEND: the kernel places it at the end as a whole.
    ssize_t n = write(fd, data.data(), data.size());
    close(fd);
    return n == static_cast<ssize_t>(data.size());
  }

  bool readFile(const std::string& path, std::string* content) override {
    content->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        close(fd);
        return false;
      }
      if (n == 0) break;
      content->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
  }

  bool writeFile(const std::string& path, const std::string& content) override {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content);
    return close(fd) == 0 && ok;
  }

  bool renameFile(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem files;
  return files;
}

}  // namespace platform
