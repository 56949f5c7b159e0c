#include "songlib/library_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/folder_watch.h"
#include "songlib/catalog.h"
#include "songlib/tag_reader.h"
#include "songlib/utf8_path.h"
#include "testing/fake_clock.h"
#include "testing/fake_process_runner.h"
#include "testing/temp_dir.h"
#include "testing/test_music.h"

namespace songlib {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeClock;

// Follows no folder itself: refuses the folders named in refused, and at each
// wait runs onWait (which may add changes); a wait without changes passes its
// time-out on the fake clock.
class FakeFolderWatch : public platform::FolderWatch {
 public:
  explicit FakeFolderWatch(FakeClock& clock) : clock_(clock) {}
  platform::Result watchTree(const std::string& folder) override {
    watched.push_back(folder);
    if (refused.count(folder) == 0) return platform::Result::success();
    return platform::Result::failure(platform::Outcome::kFailed, folder + " is on a network file system (NFS)");
  }
  platform::Result wait(std::uint32_t timeoutMs, platform::StopEvent&, platform::FolderChanges* changes) override {
    waits.push_back(timeoutMs);
    if (onWait) onWait(waits.size(), changes);
    if (changes->paths.empty()) clock_.advance(timeoutMs);
    return platform::Result::success();
  }

  std::set<std::string> refused;
  std::vector<std::string> watched;
  std::vector<std::uint32_t> waits;
  std::function<void(std::size_t, platform::FolderChanges*)> onWait;

 private:
  FakeClock& clock_;
};

class LibraryWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(utf8Path(followed_));
    fs::create_directories(utf8Path(polled_));
    std::unique_ptr<Catalog> catalog;
    ASSERT_TRUE(Catalog::open(path_, true, &catalog).ok);
    std::int64_t id = 0;
    ASSERT_TRUE(catalog->addRoot(followed_, "\\\\PC\\music", &id).ok);
    ASSERT_TRUE(catalog->addRoot(polled_, "\\\\NAS\\music", &id).ok);
    ASSERT_TRUE(catalog->setSetting("watch.quiet", "2").ok);
    ASSERT_TRUE(catalog->setSetting("watch.rescan", "1").ok);
  }
  // A song written an hour ago, so that it is settled whatever the quiet time.
  std::string song(const std::string& folder, const std::string& name) {
    const std::string file = utf8Join(folder, name);
    EXPECT_TRUE(testing_support::makeMusicFile(file, {"Band", "Rock", "", name, 0}));
    fs::last_write_time(utf8Path(file), fs::file_time_type::clock::now() - std::chrono::hours(1));
    return file;
  }
  std::vector<std::string> entries() {
    std::unique_ptr<Catalog> catalog;
    std::vector<WalkEntry> walk;
    EXPECT_TRUE(Catalog::open(path_, false, &catalog).ok);
    EXPECT_TRUE(catalog->loadWalk(&walk).ok);
    std::vector<std::string> paths;
    for (const WalkEntry& entry : walk) paths.push_back(entry.entryPath);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  Status run(FakeFolderWatch& folders) {
    std::unique_ptr<TagReader> reader = createTagLibReader();
    // The analysis program is not run: its part is the watch analysis' own test.
    testing_support::FakeProcessRunner analyser;
    analyser.installed = {"songlib"};
    analyser.errorLines = {"summary: 0 pending, 0 analysed, 0 failed, 0 unreadable, 0 dropped, 2 workers"};
    WatchServices services{folders, clock_, *stop_, *reader, analyser, [this](const std::string& line) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             log_.push_back(line);
                           }, 0, "songlib"};
    return watchLibrary(path_, services);
  }

  testing_support::TempDir dir_;
  std::string path_ = dir_.file("songlib.db");
  std::string followed_ = dir_.file("music");
  std::string polled_ = dir_.file("nas");
  FakeClock clock_;
  std::unique_ptr<platform::StopEvent> stop_ = clock_.createStopEvent();
  std::mutex mutex_;
  std::vector<std::string> log_;
};

// A change below a followed root is read once it has been quiet for the quiet
// time, not before; a root that cannot be followed is scanned every
// watch.rescan minutes, as the log says.
TEST_F(LibraryWatchTest, ReadsQuietChangesAndScansTheRootsItCannotFollow) {
  song(followed_, "there.mp3");
  // Made before the watch runs, and moved in while it runs.
  const std::string made = dir_.file("made");
  const std::string fresh = utf8Join(followed_, "New/fresh.mp3"), remote = utf8Join(polled_, "remote.mp3");
  const std::string madeFresh = song(made, "fresh.mp3"), madeRemote = song(made, "remote.mp3");
  FakeFolderWatch folders(clock_);
  folders.refused.insert(polled_);
  std::size_t changedAt = 0, polledAt = 0;
  folders.onWait = [&](std::size_t wait, platform::FolderChanges* changes) {
    if (wait == 1) {
      fs::create_directories(utf8Path(fresh).parent_path());
      fs::rename(utf8Path(madeFresh), utf8Path(fresh));
      fs::rename(utf8Path(madeRemote), utf8Path(remote));
      changes->paths.push_back(utf8Join(followed_, "New"));
      changes->paths.push_back(fresh);
    }
    const bool haveFresh = entries().size() >= 2;
    if (haveFresh && changedAt == 0) changedAt = wait;
    if (entries().size() == 3 && polledAt == 0) polledAt = wait;
    if (polledAt != 0 || wait > 40) stop_->set();
  };
  ASSERT_TRUE(run(folders).ok);
  EXPECT_EQ((std::vector<std::string>{followed_, polled_}), folders.watched);
  EXPECT_EQ((std::vector<std::string>{"\\\\NAS\\music\\remote.mp3", "\\\\PC\\music\\New\\fresh.mp3",
                                      "\\\\PC\\music\\there.mp3"}),
            entries());
  // The first wait after the change lasts the quiet time; the song is there after it.
  ASSERT_GE(folders.waits.size(), 2u);
  EXPECT_EQ(2000u, folders.waits[1]);
  EXPECT_EQ(3u, changedAt);
  EXPECT_GT(polledAt, changedAt);
  EXPECT_TRUE(logged(polled_ + ": its changes cannot be followed: " + polled_ +
                     " is on a network file system (NFS); it is scanned every 1 min instead (watch.rescan)"));
  EXPECT_TRUE(logged("the scan at start: 1 files, 1 added"));
  EXPECT_TRUE(logged("scanned 1 changed places: 1 added"));
  EXPECT_TRUE(logged("stopped"));
}

}  // namespace
}  // namespace songlib
