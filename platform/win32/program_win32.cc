#include <windows.h>  // GetModuleFileNameA(), CreateFileA()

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

}  // namespace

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

}  // namespace platform
