/*
 * Checks that the executable path is a full one and that a lock file which cannot be created is
 * reported as an error, not as another holder.
 */
#include "platform/program.h"

#include <windows.h>  // ERROR_PATH_NOT_FOUND

#include <gtest/gtest.h>

#include "platform/system_error.h"
#include "testing/temp_dir.h"

namespace {

TEST(Win32ExecutablePath, IsTheFullPathOfThisTestProgram) {
  std::string path = platform::executablePath();
  // substr(1, 2) throws on an empty path, so this has to stop the test first.
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(":\\", path.substr(1, 2)) << path;
  EXPECT_NE(std::string::npos, path.find("\\platform_tests.exe")) << path;
}

TEST(Win32InstanceLock, ALockFileThatCannotBeCreatedIsNoOtherHolder) {
  testing_support::TempDir dir;
  // The folder ends with a backslash because the lock's name is appended to it directly.
  platform::LockAttempt missing = platform::acquireInstanceLock(dir.path() + "\\no such folder\\", "sentrel");
  EXPECT_EQ(nullptr, missing.lock);
  EXPECT_FALSE(missing.heldElsewhere);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.result.outcome);
  EXPECT_EQ(platform::systemErrorText(ERROR_PATH_NOT_FOUND), missing.result.reason);
}

}  // namespace
