/*
 * Checks the Windows access probe against real files in temporary folders: another process's read
 * must move the last-access time it reports, its own opens must not, and a refused file must give
 * the system's reason. The first test depends on the system keeping last-access times up to date.
 */
#include "platform/access_probe.h"

#include <windows.h>  // CreateFileA(), ERROR_*

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "platform/process.h"
#include "platform/system_error.h"
#include "testing/file_times.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::setLastAccessTime;

TEST(Win32AccessProbe, SeesTheReadOfAnotherProcess) {
  auto probe = platform::createAccessProbe();
  std::string notice = probe->takeNotice();
  // A notice means that last-access updates are off, so the read below would never show; the test
  // is skipped, not failed.
  if (!notice.empty()) GTEST_SKIP() << notice;
  testing_support::TempDir dir;
  std::string path = dir.write("!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
  // Days ago: the system then updates the time at the next read, whatever its
  // rule for repeated reads.
  std::time_t old = std::time(nullptr) - 3 * 24 * 3600;
  ASSERT_TRUE(setLastAccessTime(path, old));
  std::time_t seen = 0;
  ASSERT_TRUE(probe->lastAccessTime(path, &seen));
  EXPECT_EQ(old, seen);
  ASSERT_TRUE(probe->lastAccessTime(path, &seen));
  EXPECT_EQ(old, seen) << "the probe's own open counted as an access";

  std::string reader = dir.file("reader.exe");
  std::filesystem::copy_file(HELPER_PROGRAM, reader);
  platform::ProcessResult read = platform::systemProcessRunner().runAndWait({reader, {"read", path}, {}});
  ASSERT_EQ(0, read.exitCode) << read.reason;
  ASSERT_TRUE(probe->lastAccessTime(path, &seen));
  EXPECT_LE(std::abs(std::time(nullptr) - seen), 5);
}

TEST(Win32AccessProbe, FailsForMissingFilesDirectoriesAndFilesLockedAgainstReading) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  // A marker: the three failing calls below must leave it as it is.
  std::time_t seen = 7;
  platform::Result missing = probe->lastAccessTime(dir.file("missing.m3u"), &seen);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.outcome);
  EXPECT_EQ(platform::systemErrorText(ERROR_FILE_NOT_FOUND), missing.reason);
  // Windows opens a directory only with a special flag, which the probe does not pass, so the
  // folder is refused rather than missing.
  EXPECT_EQ(platform::Outcome::kFailed, probe->lastAccessTime(dir.path(), &seen).outcome);
  std::string locked = dir.write("locked.m3u", "x");
  // Share mode 0 refuses other opens until this handle is closed.
  HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  EXPECT_EQ(platform::systemErrorText(ERROR_SHARING_VIOLATION), probe->lastAccessTime(locked, &seen).reason);
  CloseHandle(holder);
  EXPECT_EQ(7, seen);
  EXPECT_TRUE(probe->lastAccessTime(locked, &seen));
}

}  // namespace
