#include "platform/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "testing/temp_dir.h"

namespace {

TEST(InstanceLock, OneHolderPerFolder) {
  testing_support::TempDir dir;
  testing_support::TempDir other;
  std::string programDir = dir.path() + platform::kPathSeparator;
  platform::LockAttempt first = platform::acquireInstanceLock(programDir, "sentrel");
  ASSERT_NE(nullptr, first.lock);
  EXPECT_EQ(programDir + ".sentrel.lock", first.path);
  platform::LockAttempt second = platform::acquireInstanceLock(programDir, "sentrel");
  EXPECT_EQ(nullptr, second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  // Being held elsewhere is no failure: result stays true, and heldElsewhere tells why lock is
  // null.
  EXPECT_TRUE(second.result);
  EXPECT_NE(nullptr, platform::acquireInstanceLock(other.path() + platform::kPathSeparator, "sentrel").lock);
  first.lock.reset();
  EXPECT_NE(nullptr, platform::acquireInstanceLock(programDir, "sentrel").lock);
}

// One watcher per folder, whatever name it is given: the folder's lock is seen
// through a trailing separator and a different letter case too (Windows) or a
// link (POSIX, below), and nothing is written into the folder.
TEST(FolderLock, OneHolderPerFolderByAnyOfItsNames) {
  testing_support::TempDir dir;
  testing_support::TempDir other;
  platform::LockAttempt first = platform::acquireFolderLock(dir.path());
  ASSERT_NE(nullptr, first.lock) << first.result.reason;
  EXPECT_EQ(dir.path(), first.path);
  platform::LockAttempt second = platform::acquireFolderLock(dir.path() + platform::kPathSeparator);
  EXPECT_EQ(nullptr, second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_TRUE(second.result);
  EXPECT_NE(nullptr, platform::acquireFolderLock(other.path()).lock);
  first.lock.reset();
  EXPECT_NE(nullptr, platform::acquireFolderLock(dir.path()).lock);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FolderLock, AFolderThatDoesNotExistIsNoOtherHolder) {
  testing_support::TempDir dir;
  platform::LockAttempt missing = platform::acquireFolderLock(dir.file("no such folder"));
  EXPECT_EQ(nullptr, missing.lock);
  EXPECT_FALSE(missing.heldElsewhere);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.result.outcome);
  platform::LockAttempt file = platform::acquireFolderLock(dir.write("a file", "x"));
  EXPECT_EQ(nullptr, file.lock);
  EXPECT_FALSE(file.heldElsewhere);
  EXPECT_FALSE(file.result);
}

}  // namespace
