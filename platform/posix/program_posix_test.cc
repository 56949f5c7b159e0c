#include "platform/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace {

TEST(ExecutablePath, NamesThisTestProgram) {
  std::string path = platform::executablePath();
  EXPECT_NE(std::string::npos, path.find("platform_tests"));
  EXPECT_EQ('/', path[0]);
}

TEST(InstanceLock, ALockFileThatCannotBeCreatedIsNoOtherHolder) {
  testing_support::TempDir dir;
  platform::LockAttempt missing = platform::acquireInstanceLock(dir.path() + "/no such folder/", "sentrel");
  EXPECT_EQ(nullptr, missing.lock);
  EXPECT_FALSE(missing.heldElsewhere);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.result.outcome);
  EXPECT_EQ("No such file or directory", missing.result.reason);
}

// A lock file that is a symbolic link is refused: the watcher, perhaps run by
// root, must not create or lock the file it points to.
TEST(InstanceLock, ALockFileThatIsASymbolicLinkIsRefused) {
  testing_support::TempDir dir;
  std::filesystem::create_symlink(dir.file("made by the lock"), dir.file(".sentrel.lock"));
  platform::LockAttempt linked = platform::acquireInstanceLock(dir.path() + "/", "sentrel");
  EXPECT_EQ(nullptr, linked.lock);
  EXPECT_FALSE(linked.heldElsewhere);
  EXPECT_EQ("it is a symbolic link, which is not followed (remove it)", linked.result.reason);
  EXPECT_FALSE(std::filesystem::exists(dir.file("made by the lock")));
}

}  // namespace
