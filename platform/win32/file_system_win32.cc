#include <windows.h>  // CreateFileA(), FindFirstFileA(), DeleteFileA(), MoveFileExA()

#include <algorithm>
#include <mutex>

#include "platform/file_system.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// The Result of a call that reports failure through GetLastError().
Result lastError() { return systemErrorResult(static_cast<int>(GetLastError())); }

// Closes a file handle when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now; a failing close (data not written) fails the write.
  Result closeAfterWrite(Result written) {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle) && written) return lastError();
    return written;
  }

 private:
  HANDLE handle_;
};

// Other programs may read, write and delete the file meanwhile, as with the C
// library's streams.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFile(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Result writeAll(HANDLE file, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 20));
    if (!WriteFile(file, data.data() + done, chunk, &written, nullptr)) return lastError();
    if (written == 0) return systemErrorResult(ERROR_WRITE_FAULT);
    done += written;
  }
  return Result::success();
}

// The search pattern of a directory: its text, a backslash unless it ends with
// one, and "*".
std::string searchPattern(const std::string& dir) {
  bool endsWithSeparator = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
  return dir + (endsWithSeparator ? "*" : "\\*");
}

class Win32FileSystem : public FileSystem {
 public:
  Result listDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(searchPattern(dir).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      // An existing directory that holds nothing at all (a drive's root has no
      // "." either) matches no entry; that is an empty listing.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return Result::success();
      return lastError();
    }
    do {
      entries->push_back(DirEntry{found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                  (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return Result::success();
  }

  Result canOpenForReading(const std::string& path) override {
    FileHandle file(openFile(path, GENERIC_READ, OPEN_EXISTING));
    return file.valid() ? Result::success() : lastError();
  }

  Result deleteFile(const std::string& path) override {
    return DeleteFileA(path.c_str()) ? Result::success() : lastError();
  }

  Result appendToFile(const std::string& path, const std::string& data) override {
    // Append access alone: Windows puts every write at the file's end as a whole,
    // also against other writers. Not every implementation of its interface does
    // (Wine finds the end first and writes there after), so the appends of this
    // process's threads also take turns.
    std::lock_guard<std::mutex> turn(appending_);
    FileHandle file(openFile(path, FILE_APPEND_DATA, OPEN_ALWAYS));
    if (!file.valid()) return lastError();
    DWORD written = 0;
    Result result = Result::success();
    if (!WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) {
      result = lastError();
    } else if (written != data.size()) {
      result = systemErrorResult(ERROR_DISK_FULL);  // a short write: the disk is full
    }
    return file.closeAfterWrite(result);
  }

  Result readFile(const std::string& path, std::string* content) override {
    content->clear();
    FileHandle file(openFile(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.valid()) return lastError();
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return lastError();
      if (got == 0) return Result::success();
      content->append(buffer, got);
    }
  }

  Result writeFile(const std::string& path, const std::string& content) override {
    FileHandle file(openFile(path, GENERIC_WRITE, CREATE_ALWAYS));
    if (!file.valid()) return lastError();
    return file.closeAfterWrite(writeAll(file.get(), content));
  }

  Result renameFile(const std::string& from, const std::string& to) override {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? Result::success() : lastError();
  }

 private:
  std::mutex appending_;
};

}  // namespace

FileSystem& systemFileSystem() {
  static Win32FileSystem files;
  return files;
}

}  // namespace platform
