#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "testing/temp_dir.h"
#include "testing/wine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FolderWatchTest : public ::testing::Test {
 protected:
  // Waits up to 5 s until every one of paths was reported; true when they were.
  bool reported(const std::vector<std::string>& paths) {
    for (int i = 0; i < 50; ++i) {
      bool all = std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return std::find(changes_.paths.begin(), changes_.paths.end(), path) != changes_.paths.end();
      });
      if (all) return true;
      EXPECT_TRUE(watch_->wait(100, *stop_, &changes_).ok());
    }
    return false;
  }
  // The path of name (parts separated by '/') below the folder, as the system writes it.
  std::string file(const std::string& name) { return (fs::u8path(dir_.path()) / fs::u8path(name)).make_preferred().u8string(); }
  std::string write(const std::string& name) {
    std::ofstream(fs::u8path(file(name))) << "music";
    return file(name);
  }

  testing_support::TempDir dir_;
  std::unique_ptr<FolderWatch> watch_ = createFolderWatch();
  std::unique_ptr<StopEvent> stop_ = systemClock().createStopEvent();
  FolderChanges changes_;
};

// Files written, folders made and filled, renames and deletions anywhere below
// the folder are reported, each by its path.
TEST_F(FolderWatchTest, ReportsEveryChangeBelowTheFolder) {
  ASSERT_TRUE(watch_->watchTree(dir_.path()).ok());
  EXPECT_TRUE(reported({write("a.mp3")})) << ::testing::PrintToString(changes_.paths);
  fs::create_directories(file("New"));
  fs::create_directories(file("Old"));
  EXPECT_TRUE(reported({file("New"), file("Old")})) << ::testing::PrintToString(changes_.paths);
  EXPECT_TRUE(reported({write("New/b.mp3"), write("Old/c.mp3")})) << ::testing::PrintToString(changes_.paths);
  fs::rename(file("New/b.mp3"), file("Old/d.mp3"));
  EXPECT_TRUE(reported({file("New/b.mp3"), file("Old/d.mp3")})) << ::testing::PrintToString(changes_.paths);
  fs::rename(file("Old"), file("Moved"));
  EXPECT_TRUE(reported({file("Old"), file("Moved")})) << ::testing::PrintToString(changes_.paths);
  fs::remove(file("a.mp3"));
  changes_ = FolderChanges();
  EXPECT_TRUE(reported({file("a.mp3")})) << ::testing::PrintToString(changes_.paths);
  EXPECT_FALSE(changes_.lost);
}

// The folders below the folder when the watch began are followed too, and a
// moved folder under its new name.
TEST_F(FolderWatchTest, FollowsTheFoldersThatWereThereBeforeAndMovedFolders) {
  if (testing_support::runningUnderWine()) {
    GTEST_SKIP() << "Wine follows only the folders made after the watch began, under the names they had then";
  }
  fs::create_directories(file("Old/Deep"));
  ASSERT_TRUE(watch_->watchTree(dir_.path()).ok());
  EXPECT_TRUE(reported({write("Old/Deep/a.mp3")})) << ::testing::PrintToString(changes_.paths);
  fs::rename(file("Old"), file("Moved"));
  EXPECT_TRUE(reported({file("Moved")})) << ::testing::PrintToString(changes_.paths);
  changes_ = FolderChanges();
  fs::remove(file("Moved/Deep/a.mp3"));
  EXPECT_TRUE(reported({file("Moved/Deep/a.mp3")})) << ::testing::PrintToString(changes_.paths);
}

// A wait ends at its time-out or at once when the stop is set; nothing is
// reported while nothing changes, and a folder that is not there is refused.
TEST_F(FolderWatchTest, WaitsForTheTimeOrTheStop) {
  EXPECT_FALSE(watch_->watchTree(file("none")).ok());
  ASSERT_TRUE(watch_->watchTree(dir_.path()).ok());
  Clock& clock = systemClock();
  std::uint32_t start = clock.ticks();
  ASSERT_TRUE(watch_->wait(200, *stop_, &changes_).ok());
  EXPECT_GE(clock.ticks() - start, 190u);
  EXPECT_TRUE(changes_.paths.empty());
  stop_->set();
  start = clock.ticks();
  ASSERT_TRUE(watch_->wait(kWaitForever, *stop_, &changes_).ok());
  EXPECT_LT(clock.ticks() - start, 1000u);
  EXPECT_TRUE(changes_.paths.empty());
}

}  // namespace
}  // namespace platform
