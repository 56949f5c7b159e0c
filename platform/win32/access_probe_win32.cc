#include <windows.h>  // CreateFileA(), GetFileInformationByHandle(Ex)(), RegGetValueA()

#include <cstdint>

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

// A mark that changes with the file's identity (volume, file index), its
// attributes and its write and change times, which reads leave alone.
std::uint64_t changeMarkOf(const FILE_BASIC_INFO& times, const BY_HANDLE_FILE_INFORMATION& identity) {
  std::uint64_t mark = 1469598103934665603u;
  for (std::uint64_t part :
       {static_cast<std::uint64_t>(identity.dwVolumeSerialNumber),
        static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32 | identity.nFileIndexLow,
        static_cast<std::uint64_t>(times.LastWriteTime.QuadPart), static_cast<std::uint64_t>(times.ChangeTime.QuadPart),
        static_cast<std::uint64_t>(times.FileAttributes)}) {
    mark = (mark ^ part) * 1099511628211u;
  }
  return mark;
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

  Result probeFile(const std::string& path, ProbedFile* probed) override {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemErrorResult(static_cast<int>(GetLastError()));
    FILE_BASIC_INFO times{};
    BY_HANDLE_FILE_INFORMATION identity{};
    bool read = GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) &&
                GetFileInformationByHandle(file, &identity);
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) return systemErrorResult(static_cast<int>(error));
    FILETIME lastAccess{static_cast<DWORD>(times.LastAccessTime.LowPart),
                        static_cast<DWORD>(times.LastAccessTime.HighPart)};
    probed->accessSeconds = secondsOfFileTime(lastAccess);
    probed->changeMark = changeMarkOf(times, identity);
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
