#include <fcntl.h>         // open(), O_NOATIME, AT_FDCWD
#include <sys/resource.h>  // getrlimit(), setrlimit()
#include <sys/stat.h>      // utimensat(), stat(), chmod(), mkdir()
#include <sys/statvfs.h>   // statvfs()
#include <unistd.h>        // read(), close(), geteuid(), symlink()

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/access_probe.h"
#include "platform/clock.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

constexpr std::time_t kLongAgo = 1000000000;  // Sep 2001

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
void setAccessTime(const std::string& path, std::time_t seconds) {
  // The first entry is the access time; UTIME_OMIT in the second keeps the modification time as it
  // is.
  timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::time_t accessTimeOf(const std::string& path) {
  struct stat info {};
  // -1 can never equal kLongAgo, so a failed stat() makes the callers skip rather than pass.
  return stat(path.c_str(), &info) == 0 ? info.st_atime : -1;
}

// Opens and reads the file as a player would, leaving its access time alone
// where the system allows, so that only the open notification tells of it.
void readWithoutTouchingAccessTime(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  // Linux refuses O_NOATIME to a caller who neither owns the file nor is privileged. The plain
  // open may then move the access time, which two tests detect through accessTimeOf() and skip.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << path;
  char buffer[16];
  EXPECT_GE(read(fd, buffer, sizeof buffer), 0);
  close(fd);
  // The probe reads its notifications at most once a millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::time_t probed(AccessProbe& probe, const std::string& path) {
  // A refused probe leaves this at -1, which is below every time the tests expect.
  std::time_t seconds = -1;
  EXPECT_TRUE(probe.lastAccessTime(path, &seconds)) << path;
  return seconds;
}

// Takes the names, which also empties the probe's list, and sorts them so that tests need not rely
// on the order of the reports. It expects a probe that can still name files.
std::vector<std::string> taken(AccessProbe& probe) {
  std::vector<std::string> names;
  EXPECT_TRUE(probe.takeAccessedFiles(&names));
  std::sort(names.begin(), names.end());
  return names;
}

class AccessProbeContract : public ::testing::Test {
 protected:
  AccessProbeContract() : probe_(createAccessProbe()) {
    // The file is written and aged before any test sets a watch, so none of this shows up among
    // the reports.
    path_ = dir_.write("Kitchen/playlist.m3u", "song.mp3\n");
    kitchen_ = dir_.file("Kitchen");
    setAccessTime(path_, kLongAgo);
  }

  // Declared before the probe and so destroyed after it.
  testing_support::TempDir dir_;
  std::unique_ptr<AccessProbe> probe_;
  std::string path_;
  std::string kitchen_;
};

TEST_F(AccessProbeContract, GivesTheAccessTimeAndNeverOpensTheFile) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  // Asked three times because a probe that opened the file would set off its own watch: a later
  // round would then give the present time instead of kLongAgo.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(probed(*probe_, path_), kLongAgo);
  EXPECT_EQ(probe_->takeNotice(), "");
}

TEST_F(AccessProbeContract, EachOpenAfterTheWatchRaisesTheTime) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(probed(*probe_, path_), kLongAgo);
    // Taken before the open, so that before and the time of the check enclose it. Both are whole
    // seconds, and an open within the same second gives equal values, hence no strict comparison.
    std::time_t before = std::time(nullptr);
    readWithoutTouchingAccessTime(path_);
    std::time_t seen = probed(*probe_, path_);
    EXPECT_GE(seen, before) << "read " << read;
    EXPECT_LE(seen, std::time(nullptr));
    // Forget this read and put the access time back, so that the next read
    // has to be seen on its own.
    probe_->discardEvents();
    // Setting the time is itself reported as a change to the file, yet the next round starts by
    // expecting kLongAgo: such a change must not pass for an open.
    setAccessTime(path_, kLongAgo);
  }
}

TEST_F(AccessProbeContract, AnOpenIsSeenAlsoWhenTheAccessTimeStaysOld) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  readWithoutTouchingAccessTime(path_);
  // Once the read has moved the access time, a newer result would no longer show that the
  // notification was used.
  if (accessTimeOf(path_) != kLongAgo) GTEST_SKIP() << "this system moved the access time on the read";
  EXPECT_GT(probed(*probe_, path_), kLongAgo);
}

TEST_F(AccessProbeContract, DiscardForgetsEarlierOpens) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  int fd = open(path_.c_str(), O_RDONLY);  // an open without a read keeps the access time
  ASSERT_GE(fd, 0);
  close(fd);
  // No probe call has come between the open and this one, so the discard must also drop reports
  // that are still waiting to be collected.
  probe_->discardEvents();
  EXPECT_EQ(probed(*probe_, path_), kLongAgo);
}

// Written without a read: truncated and rewritten in place, or only opened for
// writing (as touch does before it sets the times).
void writeWithoutReading(const std::string& path, const char* text) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0) << path;
  if (*text != '\0') {
    EXPECT_GT(write(fd, text, strlen(text)), 0);
  }
  close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST_F(AccessProbeContract, AnOpenForWritingIsNoAccess) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  for (const char* text : {"rewritten.mp3\n", ""}) {
    writeWithoutReading(path_, text);
    EXPECT_EQ(probed(*probe_, path_), kLongAgo) << "wrote '" << text << "'";
    // The file is named: its change mark moved.
    EXPECT_EQ(taken(*probe_), std::vector<std::string>{path_});
  }
  // An open for reading that reads nothing is one all the same.
  close(open(path_.c_str(), O_RDONLY));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(probed(*probe_, path_), kLongAgo);
}

ProbedFile probedFile(AccessProbe& probe, const std::string& path) {
  ProbedFile file;
  EXPECT_TRUE(probe.probeFile(path, &file)) << path;
  return file;
}

// The mark tells a read from everything else that moves the access time or
// stands for other contents: writes, attributes, times set, another file put
// under the name. Watched or not, it is the same.
TEST_F(AccessProbeContract, TheChangeMarkMovesWithAllButReads) {
  std::string outside = dir_.write("elsewhere.m3u", "other\n");
  struct Case {
    const char* what;
    std::function<void()> action;
    bool moves;
  } cases[] = {
      {"read", [&] { readWithoutTouchingAccessTime(path_); }, false},
      {"access time set", [&] { setAccessTime(path_, kLongAgo + 3); }, true},
      // The access time, older than the last write, moves with this read.
      {"read, the access time moved", [&] { std::ifstream(path_).get(); }, false},
      {"written", [&] { writeWithoutReading(path_, "new.mp3\n"); }, true},
      {"mode changed", [&] { chmod(path_.c_str(), 0640); }, true},
      {"replaced by a rename", [&] { rename(outside.c_str(), path_.c_str()); }, true},
  };
  for (bool watched : {false, true}) {
    if (watched) {
      ASSERT_TRUE(probe_->watchDirectory(kitchen_));
      outside = dir_.write("elsewhere.m3u", "other\n");
    }
    for (Case& c : cases) {
      std::uint64_t before = probedFile(*probe_, path_).changeMark;
      c.action();
      EXPECT_EQ(probedFile(*probe_, path_).changeMark != before, c.moves) << c.what << (watched ? ", watched" : "");
    }
  }
}

// Where reads are judged by access times alone, a time set back moves with each
// next read, whatever the mount's rule (relatime leaves a time newer than the
// last write alone); where opens are reported nothing is set.
TEST_F(AccessProbeContract, AnAccessTimeSetBackMovesWithTheNextRead) {
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  std::time_t written = info.st_mtime;
  setAccessTime(path_, std::time(nullptr));
  for (int read = 0; read < 2; ++read) {
    ASSERT_TRUE(probe_->rearmAccessTime(path_));
    std::time_t back = accessTimeOf(path_);
    EXPECT_LT(back, written) << "read " << read;
    EXPECT_LT(back, std::time(nullptr) - 3600) << "read " << read;
    std::ifstream(path_).get();
    if (read == 0 && accessTimeOf(path_) == back) GTEST_SKIP() << "this mount never moves access times";
    EXPECT_GE(accessTimeOf(path_), written) << "read " << read;
  }
  EXPECT_FALSE(probe_->rearmAccessTime(dir_.file("Kitchen/missing.m3u")));
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  setAccessTime(path_, kLongAgo + 7);
  ASSERT_TRUE(probe_->rearmAccessTime(path_));
  EXPECT_EQ(accessTimeOf(path_), kLongAgo + 7);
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
  // stat() takes both spellings for the same file and would give kLongAgo if the read left the
  // time alone. A recent time therefore means that the open was recorded under exactly this name.
  EXPECT_GE(probed(*probe_, kitchen_ + "//playlist.m3u"), before);
}

TEST_F(AccessProbeContract, ANameGivenToAnotherFileForgetsItsOpens) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  // A file moved into the name's place without being opened there: after the
  // old file was deleted, or over it.
  for (bool deleteFirst : {true, false}) {
    std::string outside = dir_.write("elsewhere.m3u", "other\n");
    // One second off kLongAgo, so that the newcomer's time can be told from that of the file it
    // replaces.
    setAccessTime(outside, kLongAgo + 1);
    readWithoutTouchingAccessTime(path_);
    // Makes the probe take in the open under this name first; otherwise there would be nothing to
    // forget after the move.
    EXPECT_GT(probed(*probe_, path_), kLongAgo + 1);
    if (deleteFirst) {
      ASSERT_EQ(unlink(path_.c_str()), 0);
    }
    ASSERT_EQ(rename(outside.c_str(), path_.c_str()), 0);
    // The probe has just read its notifications, so without the pause it might not read again in
    // time to learn of the move.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(probed(*probe_, path_), kLongAgo + 1) << (deleteFirst ? "deleted first" : "moved over");
  }
}

TEST_F(AccessProbeContract, FilesThatCannotBeReadAreRefused) {
  std::string dangling = dir_.file("Kitchen/dangling.mp3");
  ASSERT_EQ(symlink(dir_.file("nothing").c_str(), dangling.c_str()), 0);
  // A marker: a refused call must leave the caller's value alone, which is checked after the loop.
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
  // The reason is empty on success, so one comparison serves both the superuser and an ordinary
  // user.
  EXPECT_EQ(byMode, probe_->lastAccessTime(path_, &seconds).reason);
  // The owner is judged by the owner bits alone, which are 0 here. A check that accepted any read
  // bit would wrongly let the file pass.
  ASSERT_EQ(chmod(path_.c_str(), 0044), 0);  // readable by group and others only
  EXPECT_EQ(byMode, probe_->lastAccessTime(path_, &seconds).reason);
}

TEST_F(AccessProbeContract, FailedWatchLeavesOneNoticeAndAccessTimes) {
  EXPECT_FALSE(probe_->watchDirectory(path_));  // not a directory
  EXPECT_FALSE(probe_->watchDirectory(dir_.file("missing")));
  // Two watches failed, but there is one notice and it names the first path. Taking it clears it.
  std::string notice = probe_->takeNotice();
  EXPECT_NE(notice.find(path_), std::string::npos) << notice;
  EXPECT_NE(notice.find("every pass probes every file"), std::string::npos) << notice;
  EXPECT_EQ(probe_->takeNotice(), "");
  EXPECT_EQ(probed(*probe_, path_), kLongAgo);
  // Its files cannot be named: every file is to be probed, every time.
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  std::vector<std::string> names;
  // Asked twice because this refusal is lasting, unlike the one after dropped reports, which is
  // given once.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(probe_->takeAccessedFiles(&names));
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
  EXPECT_FALSE(probe->watchDirectory(dir_.path()));
  EXPECT_NE(probe->takeNotice(), "");
  // The mount's rule for access times, once for the mount.
  struct statvfs mount {};
  ASSERT_EQ(statvfs(kitchen_.c_str(), &mount), 0);
  if ((mount.f_flag & (ST_NOATIME | ST_RELATIME)) != 0) {
    std::string rule = probe->takeNotice();
    const char* option = (mount.f_flag & ST_NOATIME) != 0 ? " mounted noatime: " : " mounted relatime: ";
    EXPECT_EQ(rule.find(kitchen_ + " is on a file system" + option), 0u) << rule;
  }
  EXPECT_EQ(probe->takeNotice(), "");
  std::vector<std::string> names;
  EXPECT_FALSE(probe->takeAccessedFiles(&names));
  auto stop = systemClock().createStopEvent();
  EXPECT_EQ(probe->waitForAccess(*stop, 1), WaitResult::kTimedOut);
  readWithoutTouchingAccessTime(path_);
  setAccessTime(path_, kLongAgo + 5);
  EXPECT_EQ(probed(*probe, path_), kLongAgo + 5);
}

TEST_F(AccessProbeContract, NamesEachFileWhoseTimeOrNameMayHaveChanged) {
  std::string other = dir_.write("Kitchen/other.m3u", "x");
  std::string den = dir_.write("Den/song.mp3", "x");
  std::string fresh = dir_.file("Kitchen/new.m3u");
  std::string moved = dir_.file("Kitchen/moved.m3u");
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  EXPECT_EQ(taken(*probe_), std::vector<std::string>{});
  struct Case {
    const char* what;
    std::function<void()> action;
    std::vector<std::string> named;
  } cases[] = {
      {"open and read", [&] { readWithoutTouchingAccessTime(path_); }, {path_}},
      {"written", [&] { writeWithoutReading(path_, "x\n"); }, {path_}},
      {"time set directly", [&] { setAccessTime(path_, kLongAgo + 9); }, {path_}},
      {"mode changed", [&] { chmod(path_.c_str(), 0600); }, {path_}},
      {"made", [&] { std::ofstream(fresh) << "x"; }, {fresh}},
      {"moved", [&] { rename(fresh.c_str(), moved.c_str()); }, {moved, fresh}},
      {"removed", [&] { unlink(other.c_str()); }, {other}},
      {"unwatched directory", [&] { readWithoutTouchingAccessTime(den); }, {}},
      {"the directory listed", [&] { std::filesystem::directory_iterator{kitchen_}; }, {}},
  };
  for (Case& c : cases) {
    c.action();
    std::sort(c.named.begin(), c.named.end());
    EXPECT_EQ(taken(*probe_), c.named) << c.what;
  }
  // What was named is handed out once; a discard forgets what came before it.
  readWithoutTouchingAccessTime(path_);
  probe_->discardEvents();
  EXPECT_EQ(taken(*probe_), std::vector<std::string>{});
}

// A stop event that poll() cannot wait on: the probe looks at it now and then.
class FlagEvent : public StopEvent {
 public:
  void set() override { set_ = true; }
  WaitResult wait(std::uint32_t timeoutMs) override {
    // Sleeps out the whole timeout even if set() comes meanwhile, so a prompt answer needs a
    // caller that waits in short slices.
    if (!set_) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return set_ ? WaitResult::kSignalled : WaitResult::kTimedOut;
  }

 private:
  // Atomic because one thread sets it while another waits.
  std::atomic<bool> set_{false};
};

std::uint32_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

TEST_F(AccessProbeContract, AWaitEndsAtAnOpenOrAtTheStopButNotAtARead) {
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  // Opened before the discard, so that this open is forgotten and the later pread() is a read
  // alone.
  int fd = open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  probe_->discardEvents();
  std::unique_ptr<StopEvent> systemEvent = systemClock().createStopEvent();
  FlagEvent flagEvent;
  // The first event has a descriptor that poll() can wait on, the second has none; both must end a
  // wait promptly.
  for (StopEvent* stop : {static_cast<StopEvent*>(systemEvent.get()), static_cast<StopEvent*>(&flagEvent)}) {
    // A read of a file already open waits for the next pass.
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      char buffer[4];
      EXPECT_GE(pread(fd, buffer, sizeof buffer, 0), 0);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe_->waitForAccess(*stop, 300), WaitResult::kTimedOut);
    EXPECT_GE(millisecondsSince(start), 300u);
    reader.join();
    // Clears whatever the read left behind, so that the list after the open holds that open alone.
    taken(*probe_);

    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      close(open(path_.c_str(), O_RDONLY));
    });
    start = std::chrono::steady_clock::now();
    // A wait ended by an open also returns kTimedOut, so only the elapsed time tells the two
    // apart: well under the 20000 ms allowed.
    EXPECT_EQ(probe_->waitForAccess(*stop, 20000), WaitResult::kTimedOut);
    EXPECT_LT(millisecondsSince(start), 10000u);
    opener.join();
    EXPECT_EQ(taken(*probe_), std::vector<std::string>{path_});

    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Comes last in the round because neither event is ever reset, and a set one would end the
      // other waits.
      stop->set();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe_->waitForAccess(*stop, 20000), WaitResult::kSignalled);
    EXPECT_LT(millisecondsSince(start), 10000u);
    stopper.join();
  }
  close(fd);
}

TEST_F(AccessProbeContract, DroppedReportsAskOnceForEveryFileAtOnce) {
  std::string other = dir_.write("Kitchen/other.m3u", "x");
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  // Used when the limit cannot be read: extracting from a stream that failed to open leaves the
  // variable unchanged.
  int most = 16384;
  limit >> most;
  // Opens of two files in turn: the system merges only repeats of one event.
  auto overflow = [&] {
    // Makes one open more than the queue holds: with a limit of 16384, i runs from 0 to 16384,
    // which is 16385 opens.
    for (int i = 0; i <= most; ++i) close(open((i % 2 == 0 ? path_ : other).c_str(), O_RDONLY));
  };
  // Reports dropped before a discard are not missed: they were to be forgotten.
  overflow();
  probe_->discardEvents();
  EXPECT_EQ(taken(*probe_), std::vector<std::string>{});
  EXPECT_EQ(probe_->takeNotice(), "");

  overflow();
  auto stop = systemClock().createStopEvent();
  EXPECT_EQ(probe_->waitForAccess(*stop, 20000), WaitResult::kTimedOut);
  std::vector<std::string> names;
  // False with no names means that every file has to be probed. The last line of the test shows
  // that naming works again after this one refusal.
  EXPECT_FALSE(probe_->takeAccessedFiles(&names));
  EXPECT_TRUE(names.empty());
  std::string notice = probe_->takeNotice();
  EXPECT_NE(notice.find("dropped"), std::string::npos) << notice;
  EXPECT_EQ(taken(*probe_), std::vector<std::string>{});
}

TEST_F(AccessProbeContract, AWatchedDirectoryMovedOrRemovedEndsTheNaming) {
  std::string den = dir_.write("Den/song.mp3", "x");
  ASSERT_TRUE(probe_->watchDirectory(kitchen_));
  ASSERT_TRUE(probe_->watchDirectory(dir_.file("Den")));
  // An inotify watch follows the directory itself, not its path, so after the move its reports
  // would belong to a path that no longer leads to the files.
  ASSERT_EQ(rename(kitchen_.c_str(), (kitchen_ + "-old").c_str()), 0);
  std::filesystem::remove_all(dir_.file("Den"));
  auto stop = systemClock().createStopEvent();
  EXPECT_EQ(probe_->waitForAccess(*stop, 20000), WaitResult::kTimedOut);
  std::vector<std::string> names;
  // The second refusal shows that the loss is lasting, unlike dropped reports.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(probe_->takeAccessedFiles(&names));
  // One notice, naming the first directory lost.
  std::string notice = probe_->takeNotice();
  EXPECT_NE(notice.find(kitchen_ + " (removed, moved or unmounted)"), std::string::npos) << notice;
  EXPECT_EQ(probe_->takeNotice(), "");
}

}  // namespace
}  // namespace platform
