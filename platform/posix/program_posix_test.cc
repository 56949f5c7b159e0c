#include "platform/program.h"

#include <unistd.h>  // access(), getpid()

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

// A lock file that another user made and this one may only read is locked as
// it is (flock needs no right to write), so that a run by root leaves no file
// that keeps the service out.
TEST(InstanceLock, ALockFileThatMayOnlyBeReadIsLocked) {
  testing_support::TempDir dir;
  std::string path = dir.write(".sentrel.lock", "");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  if (access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "runs as root, who may write any file";
  platform::LockAttempt first = platform::acquireInstanceLock(dir.path() + "/", "sentrel");
  ASSERT_NE(nullptr, first.lock) << first.result.reason;
  EXPECT_TRUE(platform::acquireInstanceLock(dir.path() + "/", "sentrel").heldElsewhere);
}

// The holder is named, and a link to the folder meets the same lock.
TEST(FolderLock, TheHolderIsNamedAndALinkMeetsTheLock) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir.file("base"));
  std::filesystem::create_directory_symlink(dir.file("base"), dir.file("link"));
  platform::LockAttempt first = platform::acquireFolderLock(dir.file("base"));
  ASSERT_NE(nullptr, first.lock);
  platform::LockAttempt second = platform::acquireFolderLock(dir.file("link"));
  EXPECT_TRUE(second.heldElsewhere);
  std::string me = "process " + std::to_string(getpid()) + " (platform_tests";
  EXPECT_EQ(0u, second.holder.find(me)) << second.holder;
  EXPECT_NE(std::string::npos, second.holder.find(", user ")) << second.holder;
  platform::LockAttempt file = platform::acquireInstanceLock(dir.path() + "/", "sentrel");
  ASSERT_NE(nullptr, file.lock);
  EXPECT_EQ(0u, platform::acquireInstanceLock(dir.path() + "/", "sentrel").holder.find(me));
}

}  // namespace
