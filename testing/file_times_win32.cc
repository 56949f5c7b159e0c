#include <windows.h>  // CreateFileA(), SetFileTime()

#include <cstdint>

#include "testing/file_times.h"

namespace testing_support {

bool setLastAccessTime(const std::string& path, std::time_t seconds) {
  // File times count 100 ns steps from 1601.
  std::int64_t steps = (static_cast<std::int64_t>(seconds) + 11644473600LL) * 10000000LL;
  if (steps < 0) return false;
  FILETIME time{static_cast<DWORD>(steps), static_cast<DWORD>(static_cast<std::uint64_t>(steps) >> 32)};
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool set = SetFileTime(file, nullptr, &time, nullptr) != 0;
  CloseHandle(file);
  return set;
}

}  // namespace testing_support
