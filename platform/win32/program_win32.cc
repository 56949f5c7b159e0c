#include <windows.h>  // GetModuleFileNameA(), CreateFileA(), CreateMutexA(), GetCurrentProcessId()

#include <cstdint>
#include <cstdio>

#include "platform/program.h"
#include "platform/system_error.h"

namespace platform {
namespace {

class LockFile : public InstanceLock {
 public:
  explicit LockFile(HANDLE handle) : handle_(handle) {}
  ~LockFile() override { CloseHandle(handle_); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  HANDLE handle_;
};

class NamedMutexLock : public InstanceLock {
 public:
  explicit NamedMutexLock(HANDLE handle) : handle_(handle) {}
  ~NamedMutexLock() override { CloseHandle(handle_); }
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;

 private:
  HANDLE handle_;
};

// The folder's full path as one key: backslashes, no trailing one, the letters
// A-Z in lower case, as the file system compares names.
std::string folderKey(const std::string& folder) {
  char buffer[MAX_PATH];
  DWORD length = GetFullPathNameA(folder.c_str(), sizeof buffer, buffer, nullptr);
  std::string key = length > 0 && length < sizeof buffer ? std::string(buffer, length) : folder;
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

// A name of at most a few dozen characters for any path (names hold no
// backslash and are limited to MAX_PATH): the key's 64-bit FNV-1a hash.
std::string mutexNameFor(const std::string& key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "Global\\sentrel-folder-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

long currentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string executablePath() {
  // The system's paths in the ANSI code page, at most MAX_PATH - 1 characters; a
  // longer path would come back cut, and a cut path is no path.
  char buffer[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer, length);
}

LockAttempt acquireInstanceLock(const std::string& dir, const std::string& name) {
  // A lock file in the folder, open without sharing: a second open fails while
  // the first holder lives, and the system closes (and deletes) it when the
  // process ends, however it ends.
  LockAttempt attempt;
  attempt.path = dir + "." + name + ".lock";
  HANDLE handle = CreateFileA(attempt.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      attempt.heldElsewhere = true;
    } else {
      attempt.result = systemErrorResult(static_cast<int>(error));
    }
    return attempt;
  }
  attempt.lock = std::make_unique<LockFile>(handle);
  return attempt;
}

LockAttempt acquireFolderLock(const std::string& folder) {
  // A named mutex lives while a handle to it is open: its existence is the lock,
  // and the system drops it when the holder ends, however it ends. One made by
  // another user's watcher cannot be opened at all, which tells the same.
  LockAttempt attempt;
  attempt.path = folder;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    attempt.result = systemErrorResult(static_cast<int>(error));
    return attempt;
  }
  HANDLE handle = CreateMutexA(nullptr, FALSE, mutexNameFor(folderKey(folder)).c_str());
  DWORD error = GetLastError();
  if (handle != nullptr && error != ERROR_ALREADY_EXISTS) {
    attempt.lock = std::make_unique<NamedMutexLock>(handle);
    return attempt;
  }
  if (handle != nullptr) CloseHandle(handle);
  if (handle != nullptr || error == ERROR_ACCESS_DENIED) {
    attempt.heldElsewhere = true;
  } else {
    attempt.result = systemErrorResult(static_cast<int>(error));
  }
  return attempt;
}

}  // namespace platform
