/*
 * Takes the single-instance lock several times within one process, to show that it is held per
 * folder and freed with its object.
 */
#include "platform/program.h"

#include <gtest/gtest.h>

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

}  // namespace
