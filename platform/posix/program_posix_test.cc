#include "platform/program.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace {

TEST(ExecutablePath, NamesThisTestProgram) {
  std::string path = platform::executablePath();
  EXPECT_NE(std::string::npos, path.find("platform_tests"));
  EXPECT_EQ('/', path[0]);
}

TEST(InstanceLock, OneHolderPerProgramDirectory) {
  testing_support::TempDir dir;
  testing_support::TempDir other;
  std::string programDir = dir.path() + "/";
  auto first = platform::acquireInstanceLock(programDir, "sentrel");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(nullptr, platform::acquireInstanceLock(programDir, "sentrel"));
  EXPECT_NE(nullptr, platform::acquireInstanceLock(other.path() + "/", "sentrel"));
  first.reset();
  EXPECT_NE(nullptr, platform::acquireInstanceLock(programDir, "sentrel"));
}

}  // namespace
