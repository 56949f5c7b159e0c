#include "platform/program.h"

#include <windows.h>  // ERROR_PATH_NOT_FOUND

#include <gtest/gtest.h>

#include "platform/system_error.h"
#include "testing/temp_dir.h"

namespace {

TEST(Win32ExecutablePath, IsTheFullPathOfThisTestProgram) {
  std::string path = platform::executablePath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(":\\", path.substr(1, 2)) << path;
  EXPECT_NE(std::string::npos, path.find("\\platform_tests.exe")) << path;
}

TEST(Win32InstanceLock, OneHolderPerFolderAndTheSystemsReasonOtherwise) {
  testing_support::TempDir dir;
  testing_support::TempDir other;
  std::string programDir = dir.path() + "\\";
  platform::LockAttempt first = platform::acquireInstanceLock(programDir, "sentrel");
  ASSERT_NE(nullptr, first.lock);
  EXPECT_EQ(programDir + ".sentrel.lock", first.path);
  platform::LockAttempt second = platform::acquireInstanceLock(programDir, "sentrel");
  EXPECT_EQ(nullptr, second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_TRUE(second.result);
  EXPECT_NE(nullptr, platform::acquireInstanceLock(other.path() + "\\", "sentrel").lock);
  first.lock.reset();
  EXPECT_NE(nullptr, platform::acquireInstanceLock(programDir, "sentrel").lock);

  platform::LockAttempt missing = platform::acquireInstanceLock(dir.path() + "\\no such folder\\", "sentrel");
  EXPECT_EQ(nullptr, missing.lock);
  EXPECT_FALSE(missing.heldElsewhere);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.result.outcome);
  EXPECT_EQ(platform::systemErrorText(ERROR_PATH_NOT_FOUND), missing.result.reason);
}

}  // namespace
