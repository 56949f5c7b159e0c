/*
 * Sets the access time through a handle that asks for attribute writing and not for the file's
 * data.
 */
#include <windows.h>  // CreateFileA(), SetFileTime()

#include "platform/win32/file_time_win32.h"
#include "testing/file_times.h"

namespace testing_support {

bool setLastAccessTime(const std::string& path, std::time_t seconds) {
  FILETIME time{};
  if (!platform::fileTimeOfSeconds(seconds, &time)) return false;
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The null pointers leave the creation and write times unchanged. The result is kept so the
  // handle is closed on failure too.
  bool set = SetFileTime(file, nullptr, &time, nullptr) != 0;
  CloseHandle(file);
  return set;
}

}  // namespace testing_support
