#include "platform/posix/lock_holder_posix.h"

#include <gtest/gtest.h>

namespace {

TEST(FlockHolderPid, FindsTheHolderOfOneFileInProcLocks) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 700 08:01:5678 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 999 fd:01:5678 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 0 08:01:77 0 EOF\n"
      "4: OFDLCK ADVISORY  READ  -1 08:01:88 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 42 08:01:5678 0 EOF\n";
  struct Case {
    unsigned major, minor;
    unsigned long inode;
    long pid;
  } cases[] = {
      {0xfd, 1, 5678, 1234},  // the device in hex; the waiter after it is no holder
      {8, 1, 5678, 42},       // a POSIX lock on the same file is not a flock
      {8, 1, 77, 0},          // a holder outside this pid namespace shows as 0
      {8, 1, 88, 0},
      {8, 2, 5678, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pid, platform::flockHolderPid(locks, c.major, c.minor, c.inode)) << c.major << ":" << c.inode;
  }
  EXPECT_EQ(0, platform::flockHolderPid("garbage\n\n1: FLOCK\n", 8, 1, 5678));
  EXPECT_EQ((std::vector<long>{1234, 42}), platform::flockHoldersOfInode(locks, 5678));
  EXPECT_EQ(std::vector<long>(), platform::flockHoldersOfInode(locks, 77));
}

}  // namespace
