#include <fcntl.h>         // open(), O_NOATIME, AT_FDCWD
#include <sys/resource.h>  // getrlimit(), setrlimit()
#include <sys/stat.h>      // utimensat(), stat(), chmod(), mkdir()
#include <unistd.h>        // read(), close(), geteuid(), symlink()

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/access_probe.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

constexpr std::time_t kLongAgo = 1000000000;  // Sep 2001

void setAccessTime(const std::string& path, std::time_t seconds) {
  timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::time_t accessTimeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_atime : -1;
}

// Opens and reads the file as a player would, leaving its access time alone
// where the system allows, so that only the open notification tells of it.
void readWithoutTouchingAccessTime(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << path;
  char buffer[16];
  EXPECT_GE(read(fd, buffer, sizeof buffer), 0);
  close(fd);
  // The probe reads its notifications at most once a millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::time_t probed(AccessProbe& probe, const std::string& path) {
  std::time_t seconds = -1;
  EXPECT_TRUE(probe.lastAccessTime(path, &seconds)) << path;
  return seconds;
}

class AccessProbeContract : public ::testing::Test {
 protected:
  AccessProbeContract() : probe_(createAccessProbe()) {
    path_ = dir_.write("Kitchen/playlist.m3u", "song.mp3\n");
    kitchen_ = dir_.file("Kitchen");
    setAccessTime(path_, kLongAgo);
  }

  testing_support::TempDir dir_;
  std::unique_ptr<AccessProbe> probe_;
  std::string path_;
  std::string kitchen_;
};

TEST_F(AccessProbeContract, GivesTheAccessTimeAndNeverOpensTheFile) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(probed(*probe_, path_), kLongAgo);
  EXPECT_EQ(probe_->takeNotice(), "");
}

TEST_F(AccessProbeContract, EachOpenAfterTheWatchRaisesTheTime) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(probed(*probe_, path_), kLongAgo);
    std::time_t before = std::time(nullptr);
    readWithoutTouchingAccessTime(path_);
    std::time_t seen = probed(*probe_, path_);
    EXPECT_GE(seen, before) << "read " << read;
    EXPECT_LE(seen, std::time(nullptr));
    // Forget this read and put the access time back, so that the next read
    // has to be seen on its own.
    probe_->discardEvents();
    setAccessTime(path_, kLongAgo);
  }
}

TEST_F(AccessProbeContract, AnOpenIsSeenAlsoWhenTheAccessTimeStaysOld) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  readWithoutTouchingAccessTime(path_);
  if (accessTimeOf(path_) != kLongAgo) GTEST_SKIP() << "this system moved the access time on the read";
  EXPECT_GT(probed(*probe_, path_), kLongAgo);
}

TEST_F(AccessProbeContract, DiscardForgetsEarlierOpens) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  int fd = open(path_.c_str(), O_RDONLY);  // an open without a read keeps the access time
  ASSERT_GE(fd, 0);
  close(fd);
  probe_->discardEvents();
  EXPECT_EQ(probed(*probe_, path_), kLongAgo);
}

TEST_F(AccessProbeContract, OpensInDirectoriesNotWatchedAreNotSeen) {
  readWithoutTouchingAccessTime(path_);
  if (accessTimeOf(path_) != kLongAgo) GTEST_SKIP() << "this system moved the access time on the read";
  EXPECT_EQ(probed(*probe_, path_), kLongAgo);
}

TEST_F(AccessProbeContract, FilesAreNamedAsTheDirectoryWasGiven) {
  // A directory given with a closing separator names its files with two.
  ASSERT_TRUE(probe_->watchDirectory(kitchen_ + "/"));
  std::time_t before = std::time(nullptr);
  readWithoutTouchingAccessTime(path_);
  EXPECT_GE(probed(*probe_, kitchen_ + "//playlist.m3u"), before);
}

TEST_F(AccessProbeContract, ANameDeletedOrMovedAwayForgetsItsOpens) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  std::string outside = dir_.write("elsewhere.m3u", "other\n");
  setAccessTime(outside, kLongAgo + 1);
  readWithoutTouchingAccessTime(path_);
  EXPECT_GT(probed(*probe_, path_), kLongAgo + 1);
  // A file moved into the deleted one's place, without being opened there.
  ASSERT_EQ(unlink(path_.c_str()), 0);
  ASSERT_EQ(rename(outside.c_str(), path_.c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(probed(*probe_, path_), kLongAgo + 1);
}

TEST_F(AccessProbeContract, FilesThatCannotBeReadAreRefused) {
  std::string dangling = dir_.file("Kitchen/dangling.mp3");
  ASSERT_EQ(symlink(dir_.file("nothing").c_str(), dangling.c_str()), 0);
  std::time_t seconds = 7;
  struct {
    std::string path;
    const char* reason;
  } refused[] = {
      {dir_.file("Kitchen/missing.mp3"), "No such file or directory"},
      {dangling, "No such file or directory"},
      {kitchen_, "Is a directory"},
  };
  for (const auto& c : refused) {
    platform::Result result = probe_->lastAccessTime(c.path, &seconds);
    EXPECT_FALSE(result) << c.path;
    EXPECT_EQ(c.reason, result.reason) << c.path;
  }
  EXPECT_EQ(seconds, 7);

  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  // The superuser reads every file, whatever its mode.
  const char* byMode = geteuid() == 0 ? "" : "Permission denied";
  EXPECT_EQ(byMode, probe_->lastAccessTime(path_, &seconds).reason);
  ASSERT_EQ(chmod(path_.c_str(), 0044), 0);  // readable by group and others only
  EXPECT_EQ(byMode, probe_->lastAccessTime(path_, &seconds).reason);
}

TEST_F(AccessProbeContract, FailedWatchLeavesOneNoticeAndAccessTimes) {
  EXPECT_FALSE(probe_->watchDirectory(path_));  // not a directory
  EXPECT_FALSE(probe_->watchDirectory(dir_.file("missing")));
  std::string notice = probe_->takeNotice();
  EXPECT_NE(notice.find(path_), std::string::npos) << notice;
  EXPECT_EQ(probe_->takeNotice(), "");
  EXPECT_EQ(probed(*probe_, path_), kLongAgo);
}

TEST_F(AccessProbeContract, WithoutNotificationsTheProbeFallsBackToAccessTimes) {
  // With no file descriptor left, the notification service cannot be had.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  std::unique_ptr<AccessProbe> probe = createAccessProbe();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_FALSE(probe->watchDirectory(kitchen_));
  EXPECT_NE(probe->takeNotice(), "");
  EXPECT_EQ(probe->takeNotice(), "");
  readWithoutTouchingAccessTime(path_);
  setAccessTime(path_, kLongAgo + 5);
  EXPECT_EQ(probed(*probe, path_), kLongAgo + 5);
}

}  // namespace
}  // namespace platform
