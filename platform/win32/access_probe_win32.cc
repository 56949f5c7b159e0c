#include <windows.h>  // CreateFileA(), GetFileTime(), RegGetValueA()

#include "platform/access_probe.h"
#include "platform/system_error.h"
#include "platform/win32/file_time_win32.h"

namespace platform {
namespace {

// Whether the system keeps last-access times up to date. The setting's low bit
// set (1, or 3 where the system manages it) means it does not; a missing value
// means it does.
bool lastAccessUpdatesSwitchedOff() {
  DWORD value = 0;
  DWORD size = sizeof value;
  LSTATUS rc = RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                            "NtfsDisableLastAccessUpdate", RRF_RT_REG_DWORD, nullptr, &value, &size);
  return rc == ERROR_SUCCESS && (value & 1) != 0;
}

// The file's last-access time as the system keeps it, read through a handle
// opened for reading and shared for reading and writing; nothing is read from
// the file. The system gives no notice of opens, so every pass asks every file.
class Win32AccessProbe : public AccessProbe {
 public:
  Win32AccessProbe() {
    if (lastAccessUpdatesSwitchedOff()) {
      notice_ =
          "last-access updates are switched off on this computer (fsutil behavior query disablelastaccess): "
          "no opened trigger is seen until they are switched on with fsutil behavior set disablelastaccess 0";
    }
  }

  bool watchDirectory(const std::string&) override { return false; }
  void discardEvents() override {}

  Result lastAccessTime(const std::string& path, std::time_t* seconds) override {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemErrorResult(static_cast<int>(GetLastError()));
    FILETIME lastAccess{};
    bool read = GetFileTime(file, nullptr, &lastAccess, nullptr) != 0;
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) return systemErrorResult(static_cast<int>(error));
    *seconds = secondsOfFileTime(lastAccess);
    return Result::success();
  }

  std::string takeNotice() override {
    std::string notice;
    notice.swap(notice_);
    return notice;
  }

 private:
  std::string notice_;
};

}  // namespace

std::unique_ptr<AccessProbe> createAccessProbe() { return std::make_unique<Win32AccessProbe>(); }

}  // namespace platform
