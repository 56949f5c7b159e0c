#include "monitor/settings_reload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "testing/local_path.h"
#include "testing/test_watcher.h"

namespace monitor {
namespace {

using testing_support::localPath;

struct Hooks : SequenceHooks {
  void afterAccess(const std::string&) override {}
  void handlePlaylistUI() override {}
  bool sequenceActive() override { return active; }
  bool active = false;
};

struct Held : platform::InstanceLock {};

// A watcher of /base whose settings file is then changed to name /other.
struct Reload {
  Reload() : monitor(w.ctx, &hooks) {
    w.ctx.configPath = localPath("/etc/sentrel.cfg");
    w.files.files[w.ctx.configPath] = "BaseMonitorDir=" + localPath("/base") + "\nUserTimeout=9000\n";
    w.files.files[localPath("/base/Kitchen/a.mp3")] = "";
    w.files.files[localPath("/other/Den/b.mp3")] = "";
    w.files.files[localPath("/other/Den/c.mp3")] = "";
    w.ctx.takeFolderLock = [this](const std::string& folder) {
      asked.push_back(folder);
      platform::LockAttempt attempt;
      attempt.heldElsewhere = folder == heldElsewhere;
      attempt.holder = "process 9 (sentrel, user root)";
      if (!attempt.heldElsewhere) attempt.lock = std::make_unique<Held>();
      return attempt;
    };
    core::readConfigFile(w.ctx);
    w.ctx.baseFolderLock = std::make_unique<Held>();
    w.files.files[w.ctx.configPath] = "BaseMonitorDir=" + localPath("/other") + "\n";
    w.captured.lines.clear();
  }
  bool logged(const std::string& line) const {
    return std::find(w.lines().begin(), w.lines().end(), line) != w.lines().end();
  }

  testing_support::TestWatcher w;
  Hooks hooks;
  Monitor monitor;
  std::vector<std::string> asked;
  std::string heldElsewhere;
};

// Between sequences only; then the file is read as at start-up (a key no longer
// in it has its default again), the new folder is locked and scanned afresh.
TEST(ReloadSettings, WaitsForTheSequenceThenReadsTheSettingsAndScansTheNewFolder) {
  Reload r;
  EXPECT_EQ(9000, r.w.ctx.settings.UserTimeout);
  r.w.ctx.reloadRequested = true;
  r.hooks.active = true;
  reloadWhenIdle(r.monitor);
  EXPECT_TRUE(r.w.lines().empty());
  EXPECT_TRUE(r.w.ctx.reloadRequested);
  r.hooks.active = false;
  reloadWhenIdle(r.monitor);
  EXPECT_FALSE(r.w.ctx.reloadRequested);
  EXPECT_EQ(core::Settings().UserTimeout, r.w.ctx.settings.UserTimeout);
  EXPECT_EQ(localPath("/other"), r.w.ctx.settings.BaseMonitorDir);
  EXPECT_EQ(std::vector<std::string>{localPath("/other")}, r.asked);
  ASSERT_EQ(2, r.monitor.table.count());
  EXPECT_STREQ(localPath("/other/Den/b.mp3").c_str(), r.monitor.table.entry(0).path);
  EXPECT_EQ(nullptr, r.monitor.table.find(localPath("/base/Kitchen/a.mp3").c_str()));
  EXPECT_TRUE(r.logged("[reloadSettings] Reading the settings again"));
  EXPECT_TRUE(r.logged("[readConfigFile] Processed config file " + localPath("/etc/sentrel.cfg")));
  EXPECT_TRUE(r.logged("[reloadSettings] Settings read again, 2 files watched in " + localPath("/other")));
  reloadWhenIdle(r.monitor);  // no second request, no second reload
  EXPECT_EQ(1u, r.asked.size());
}

// Another watcher holds the new folder: the old settings, folder and lock stay.
// The same folder, never locked (it did not exist at start) and now held by
// another: nothing is watched.
TEST(ReloadSettings, AFolderAnotherWatcherHoldsIsNotWatched) {
  {
    Reload r;
    r.heldElsewhere = localPath("/other");
    platform::InstanceLock* held = r.w.ctx.baseFolderLock.get();
    reloadSettings(r.monitor);
    EXPECT_EQ(localPath("/base"), r.w.ctx.settings.BaseMonitorDir);
    EXPECT_EQ(9000, r.w.ctx.settings.UserTimeout);
    EXPECT_EQ(held, r.w.ctx.baseFolderLock.get());
    EXPECT_EQ(1, r.monitor.table.count());
    EXPECT_TRUE(r.logged("[reloadSettings] ERROR: Another instance of sentrel is already running! Process 9 "
                         "(sentrel, user root) watches " + localPath("/other") +
                         "; stop it first, or set another BaseMonitorDir in " + localPath("/etc/sentrel.cfg") + "."));
  }
  {
    Reload r;
    r.w.ctx.baseFolderLock.reset();
    r.w.files.files[r.w.ctx.configPath] = "BaseMonitorDir=" + localPath("/base") + "\n";
    r.heldElsewhere = localPath("/base");
    r.monitor.table.add(localPath("/base/Kitchen/a.mp3").c_str());
    reloadSettings(r.monitor);
    EXPECT_EQ(0, r.monitor.table.count());
    EXPECT_EQ(nullptr, r.w.ctx.baseFolderLock);
  }
}

}  // namespace
}  // namespace monitor
