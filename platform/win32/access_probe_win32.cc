#include <windows.h>  // CreateFileA(), GetFileInformationByHandle(Ex)(), SetFileTime(), RegGetValueA()

#include <cstdint>
#include <string>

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

// The file system of the volume that holds path ("NTFS", "FAT32", ...); empty
// when the system does not say.
std::string fileSystemOf(const std::string& path) {
  char volume[MAX_PATH + 1] = {};
  char name[MAX_PATH + 1] = {};
  if (!GetVolumePathNameA(path.c_str(), volume, sizeof volume)) return std::string();
  if (!GetVolumeInformationA(volume, nullptr, 0, nullptr, nullptr, nullptr, name, sizeof name)) return std::string();
  return name;
}

// What keeps the reads of the files in dir from being seen, in one line; empty
// when nothing does.
std::string accessTimeRuleOf(const std::string& dir) {
  std::string system = fileSystemOf(dir);
  if (system == "FAT" || system == "FAT32") {
    return dir + " is on a " + system + " volume, which keeps the day of the last access only: a trigger there is "
                 "seen once a day at most; put BaseMonitorDir on an NTFS volume";
  }
  if (lastAccessUpdatesSwitchedOff()) {
    return "last-access updates are switched off on this computer (NtfsDisableLastAccessUpdate), so no trigger read "
           "in " + dir + " is seen: run fsutil behavior set disablelastaccess 0 as administrator, then restart the "
           "computer";
  }
  return std::string();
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
  // The first directory is BaseMonitorDir: its volume's rule is told.
  bool watchDirectory(const std::string& dir) override {
    if (!ruleTold_) {
      ruleTold_ = true;
      notice_ = accessTimeRuleOf(dir);
    }
    return false;
  }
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

  // NTFS moves a last-access time only when it is over an hour older than the
  // access, and a file system of the host under Wine only when it is older than
  // the last write: set back before both.
  Result rearmAccessTime(const std::string& path) override {
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemErrorResult(static_cast<int>(GetLastError()));
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    bool set = GetFileTime(file, nullptr, &lastAccess, &lastWrite) != 0;
    if (set) {
      std::time_t access = secondsOfFileTime(lastAccess);
      std::time_t back = accessTimeToRearm(secondsOfFileTime(lastWrite), access);
      FILETIME time{};
      if (access > back && fileTimeOfSeconds(back, &time)) set = SetFileTime(file, nullptr, &time, nullptr) != 0;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!set) return systemErrorResult(static_cast<int>(error));
    return Result::success();
  }

  std::string takeNotice() override {
    std::string notice;
    notice.swap(notice_);
    return notice;
  }

 private:
  std::string notice_;
  bool ruleTold_ = false;
};

}  // namespace

std::unique_ptr<AccessProbe> createAccessProbe() { return std::make_unique<Win32AccessProbe>(); }

}  // namespace platform
