#include "monitor/monitoring_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/access_time.h"
#include "monitor/base_name.h"
#include "monitor/file_discovery.h"
#include "platform/file_system.h"
#include "platform/stop_event.h"
#include "testing/file_times.h"
#include "testing/local_path.h"
#include "testing/temp_dir.h"
#include "testing/test_watcher.h"
#include "testing/zone_scope.h"

namespace monitor {
namespace {

using testing_support::FakeFileSystem;
using testing_support::FakeStopEvent;
using testing_support::TestWatcher;
using testing_support::ZoneScope;

// The sequence's side: records the calls and runs an action at each tick.
class RecordingHooks : public SequenceHooks {
 public:
  void afterAccess(const std::string& path) override { calls.push_back("access " + path); }
  void handlePlaylistUI() override {
    calls.push_back("tick");
    if (onTick) onTick(++ticks);
  }
  bool sequenceActive() override { return active; }
  std::vector<std::string> calls;
  bool active = false;
  std::function<void(int)> onTick;
  int ticks = 0;
};

constexpr std::time_t kBase = 1078131907;  // Mon Mar 01 09:05:07 2004 UTC
const std::string kA = testing_support::localPath("/base/Kitchen/a.mp3");
const std::string kB = testing_support::localPath("/base/Kitchen/b.mp3");
// The space and the percent sign matter: the expected log lines contain this name unchanged, which
// would fail if a name were ever used as a format string.
const std::string kC = testing_support::localPath("/base/Den/c 100%.mp3");
using testing_support::localPath;

// The members are built in declaration order, and later ones hold references or pointers to
// earlier ones: watcher_ uses files_, and monitor_ uses watcher_.ctx and hooks_. Keep that order
// when adding members.
class MonitoringLoop : public ::testing::Test {
 protected:
  MonitoringLoop() : zone_("UTC"), watcher_(files_), monitor_(watcher_.ctx, &hooks_) {
    watcher_.ctx.settings.BaseMonitorDir = localPath("/base");
    for (const std::string& path : {kA, kB, kC}) {
      files_.files[path] = "";
      // All three files start with the same time, so a pass reports nothing until a test changes
      // an entry.
      watcher_.probe.times[path] = kBase;
    }
  }

  // Runs the thread's body; stops after the given number of passes.
  int runPasses(int passes, std::function<void(int)> betweenPasses = nullptr) {
    // The stop is set inside the tick of the last pass, so that pass completes and the following
    // wait sees the event. The event has to be loaded here, during the run, because
    // monitoringThreadMain creates it only once it has started.
    hooks_.onTick = [this, passes, betweenPasses](int tick) {
      if (betweenPasses) betweenPasses(tick);
      if (tick == passes) std::atomic_load(&watcher_.ctx.stopEvent)->set();
    };
    // Runs on the calling thread, so the test can read the log and the recorded calls afterwards
    // without locking.
    return monitoringThreadMain(monitor_);
  }

  std::vector<std::string> accessLines() const {
    std::vector<std::string> found;
    for (const std::string& line : watcher_.lines()) {
      if (line.find(" - ACCESS: ") != std::string::npos) found.push_back(line);
    }
    return found;
  }

  ZoneScope zone_;
  FakeFileSystem files_;
  TestWatcher watcher_;
  RecordingHooks hooks_;
  Monitor monitor_;
};

TEST_F(MonitoringLoop, StartsUpInOrderAndEndsAtTheWaitAfterTheStop) {
  EXPECT_EQ(runPasses(3), 0);
  const std::vector<std::string> expected = {
      "[createMonitoredFileList] Scanning for files in " + localPath("/base"),
      "[createMonitoredFileList] 3 files found",
      "[checkMonitoredFileExistence] 3 files present and accounted for",
      "[monitorFiles] Entering monitoring loop",
  };
  // The whole log is compared, so a pass without accesses must not write any line of its own.
  EXPECT_EQ(watcher_.lines(), expected);
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"tick", "tick", "tick"}));
  // Three waits that timed out, one that saw the stop; each the poll interval.
  EXPECT_EQ(watcher_.clock.waits(), (std::vector<std::uint32_t>{100, 100, 100, 100}));
  // Through the probe, which may end them early when a file is opened.
  EXPECT_EQ(watcher_.probe.waits, watcher_.clock.waits());
  // The thread's body must drop the event it published before it returns.
  EXPECT_EQ(std::atomic_load(&watcher_.ctx.stopEvent), nullptr);
  // Baseline and three passes, one probe per file each.
  EXPECT_EQ(watcher_.probe.probes.size(), 12u);
}

TEST_F(MonitoringLoop, FirstPassReportsOnlyAccessesAfterTheBaseline) {
  runPasses(2, [this](int tick) {
    if (tick == 1) watcher_.probe.times[kC] = kBase + 60;
  });
  EXPECT_EQ(accessLines(), std::vector<std::string>{"Mon Mar 01 09:06:07 2004 - ACCESS: c 100%.mp3"});
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"tick", "access " + kC, "tick"}));
  EXPECT_EQ(monitor_.table.find(kC.c_str())->accessTime, calendarSecondsValue(kBase + 60));
}

// Anyone who may write the share names its files: a line feed or an escape in a
// name must neither split nor forge a log line, nor steer a terminal showing it.
TEST_F(MonitoringLoop, ControlCharactersOfAFileNameReachTheLogAsQuestionMarks) {
  const std::string evil = localPath("/base/Den/x\n[5] forged\x1b[2J.mp3");
  files_.files[evil] = "";
  watcher_.probe.times[evil] = kBase;
  runPasses(2, [this, &evil](int tick) {
    if (tick == 1) watcher_.probe.times[evil] = kBase + 60;
  });
  EXPECT_EQ(accessLines(), std::vector<std::string>{"Mon Mar 01 09:06:07 2004 - ACCESS: x?[5] forged?[2J.mp3"});
  EXPECT_NE(std::find(hooks_.calls.begin(), hooks_.calls.end(), "access " + evil), hooks_.calls.end());
  for (const std::string& line : watcher_.lines()) {
    EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
  }
}

TEST_F(MonitoringLoop, SeveralAccessesBetweenPassesGiveOneLineInTableOrder) {
  runPasses(3, [this](int tick) {
    if (tick == 1) {
      // Three accesses of a, the last one counts; b and c once each.
      for (int i = 1; i <= 3; ++i) watcher_.probe.times[kA] = kBase + i;
      watcher_.probe.times[kC] = kBase + 5;
      watcher_.probe.times[kB] = kBase + 9;
    }
  });
  std::vector<std::string> lines = accessLines();
  ASSERT_EQ(lines.size(), 3u);
  // Table order follows the scan, whatever order the accesses came in.
  std::vector<std::string> names;
  monitor_.table.rewind();
  while (const char* path = monitor_.table.next()) names.push_back(std::string(baseName(path)));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(lines[i].find(" - ACCESS: " + names[i]), std::string::npos) << lines[i];
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Mon Mar 01 09:05:10 2004 - ACCESS: a.mp3"), lines.end());
}

TEST_F(MonitoringLoop, UnchangedSecondsGiveNoLine) {
  // Times are compared in whole seconds, so another access within the second already stored cannot
  // be told apart and gives no line.
  runPasses(3, [this](int) { watcher_.probe.times[kA] = kBase; });
  EXPECT_TRUE(accessLines().empty());
}

// Only a read is an access: a new time that comes with a new change mark (a
// write, a touch, a file made or renamed into place) sets the baseline, and the
// next read after it is an access again.
TEST_F(MonitoringLoop, ANewTimeWithANewChangeMarkIsABaselineNotAnAccess) {
  struct Step {
    std::time_t time;
    std::uint64_t mark;
    bool access;
  } steps[] = {
      {kBase + 60, 0, true},    // read
      {kBase + 120, 7, false},  // touched, or replaced by a new file
      {kBase + 120, 8, false},  // written: the time stays
      {kBase + 180, 8, true},   // read
      {kBase + 240, 9, false},
      {kBase + 300, 9, true},
  };
  runPasses(7, [&](int tick) {
    if (tick > 6) return;
    watcher_.probe.times[kA] = steps[tick - 1].time;
    watcher_.probe.changeMarks[kA] = steps[tick - 1].mark;
  });
  std::vector<std::string> expected;
  for (const Step& step : steps) {
    if (step.access) expected.push_back(formatAccessTime(calendarSecondsValue(step.time)) + " - ACCESS: a.mp3");
  }
  EXPECT_EQ(accessLines(), expected);
  EXPECT_EQ(monitor_.table.find(kA.c_str())->accessTime, calendarSecondsValue(kBase + 300));
}

// After each read of a trigger its access time is set back (the system's rule
// would leave it alone at the next read) and the time it then has is the
// baseline; other files are left alone. A folder where that may not be done is
// named once.
TEST_F(MonitoringLoop, EachReadOfATriggerSetsItsAccessTimeBack) {
  const std::string trigger = localPath("/base/Kitchen/!generate playlist based on song.M3U");
  const std::string locked = localPath("/base/Den/!Generate Playlist Based on Song.m3u");
  for (const std::string& path : {trigger, locked}) {
    files_.files[path] = "";
    watcher_.probe.times[path] = kBase;
  }
  watcher_.probe.unsettable.insert(locked);
  // Reads of each file before the first and the third pass.
  runPasses(4, [&](int tick) {
    if (tick % 2 == 0) return;
    for (const std::string& path : {trigger, locked, kA}) watcher_.probe.times[path] = kBase + 60 * tick;
  });
  // In table order, the folders' order.
  EXPECT_EQ(watcher_.probe.rearmed, (std::vector<std::string>{locked, trigger, locked, trigger}));
  EXPECT_EQ(monitor_.table.find(trigger.c_str())->accessTime, calendarSecondsValue(kBase + 180 - 7200));
  std::vector<std::string> warnings;
  for (const std::string& line : watcher_.lines()) {
    if (line.find("Unable to set back") != std::string::npos) warnings.push_back(line);
  }
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "[logAccess] Warning: Unable to set back the access time of " + locked +
                          ": Permission denied; another read of a trigger in that folder may go unseen for up to a "
                          "day; give the watcher's user the right to change the times of the files there (on Linux: "
                          "make it their owner)"});
  // Two reads of each of the three files; a time set back is none.
  EXPECT_EQ(accessLines().size(), 6u);
}

TEST_F(MonitoringLoop, FileUnreadableAtTheBaselineIsReportedOnceItCanBeRead) {
  watcher_.probe.unreadable.insert(kB);
  runPasses(4, [this](int tick) {
    if (tick == 2) watcher_.probe.unreadable.clear();
  });
  EXPECT_EQ(accessLines(), std::vector<std::string>{"Mon Mar 01 09:05:07 2004 - ACCESS: b.mp3"});
  std::size_t unable = 0;
  for (const std::string& line : watcher_.lines()) {
    unable += line == "[getLastAccessTime] Warning: Unable to open " + kB + ": Permission denied";
  }
  EXPECT_EQ(unable, 1u);
}

TEST_F(MonitoringLoop, StopDuringAPassEndsTheLoopAfterThatPass) {
  // The sequence's trigger test asks to stop while the first changed file is
  // handled; the pass still handles the next file and runs its tick.
  class StopOnAccess : public RecordingHooks {
   public:
    explicit StopOnAccess(core::WatcherContext& ctx) : ctx_(ctx) {}
    void afterAccess(const std::string& path) override {
      RecordingHooks::afterAccess(path);
      // Runs once for each of the two files, so the event is set twice; the second call must
      // change nothing.
      std::atomic_load(&ctx_.stopEvent)->set();
    }

   private:
    core::WatcherContext& ctx_;
  } hooks(watcher_.ctx);
  Monitor monitor(watcher_.ctx, &hooks);
  // The files go into the table directly, with no scan or baseline, so their first probed times
  // already count as accesses.
  monitor.table.add(kA.c_str());
  monitor.table.add(kB.c_str());
  auto event = std::make_shared<FakeStopEvent>(watcher_.clock);
  // The explicit conversion is needed because std::atomic_store deduces one pointer type from both
  // arguments and would not accept a shared_ptr to the derived class.
  std::atomic_store(&watcher_.ctx.stopEvent, std::shared_ptr<platform::StopEvent>(event));
  watcher_.probe.times[kA] = kBase + 1;
  watcher_.probe.times[kB] = kBase + 2;
  monitorFiles(monitor);
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"access " + kA, "access " + kB, "tick"}));
  // The first wait times out and leads to the pass; the second finds the event set during that
  // pass and ends the loop.
  EXPECT_EQ(watcher_.clock.waits().size(), 2u);
}

TEST_F(MonitoringLoop, StopDuringStartUpEndsBeforeAnyPass) {
  // The stop is set as soon as the scan reports.
  class StopOnLine : public core::LogSink {
   public:
    explicit StopOnLine(core::WatcherContext& ctx) : ctx_(ctx) {}
    void addLine(const std::string& line) override {
      // The event can be loaded here because the thread's body publishes it before the scan
      // starts.
      if (line.find("files found") != std::string::npos) std::atomic_load(&ctx_.stopEvent)->set();
    }

   private:
    core::WatcherContext& ctx_;
  } stopper(watcher_.ctx);
  watcher_.log.setSink(&stopper);
  EXPECT_EQ(monitoringThreadMain(monitor_), 0);
  EXPECT_TRUE(hooks_.calls.empty());
  // Start-up is not cut short: the baseline still probes its three files, and the first wait of
  // the loop is what notices the stop.
  EXPECT_EQ(watcher_.clock.waits().size(), 1u);
  EXPECT_EQ(watcher_.probe.probes.size(), 3u);  // the baseline only
}

TEST_F(MonitoringLoop, PassesWithoutHooksAndWithAnEmptyTable) {
  Monitor bare(watcher_.ctx);
  monitorPass(bare);
  auto event = std::make_shared<FakeStopEvent>(watcher_.clock);
  std::atomic_store(&watcher_.ctx.stopEvent, std::shared_ptr<platform::StopEvent>(event));
  // Set before the loop starts, so the first wait ends it and only the entering line is logged;
  // the direct monitorPass above must log nothing.
  event->set();
  monitorFiles(bare);
  EXPECT_EQ(watcher_.lines(), std::vector<std::string>{"[monitorFiles] Entering monitoring loop"});
}

// An event whose timed waits fail until it is set.
class FailingStopEvent : public platform::StopEvent {
 public:
  void set() override { set_ = true; }
  platform::WaitResult wait(std::uint32_t timeoutMs) override {
    waits.push_back(timeoutMs);
    // Once set, the event reports the stop even though its waits failed before, which lets the
    // test prove that the loop keeps asking it.
    return set_ ? platform::WaitResult::kSignalled : platform::WaitResult::kFailed;
  }
  std::vector<std::uint32_t> waits;

 private:
  bool set_ = false;
};

TEST_F(MonitoringLoop, FailingWaitIsReplacedBySleepAndTheStopIsStillSeen) {
  watcher_.ctx.settings.AccessTimePollInterval = 250;
  auto event = std::make_shared<FailingStopEvent>();
  std::atomic_store(&watcher_.ctx.stopEvent, std::shared_ptr<platform::StopEvent>(event));
  hooks_.onTick = [&](int tick) {
    if (tick == 2) event->set();
  };
  monitorFiles(monitor_);
  EXPECT_EQ(hooks_.ticks, 2);
  EXPECT_EQ(watcher_.clock.sleeps(), (std::vector<std::uint32_t>{250, 250}));
  // Each failed wait of 250 ms is accompanied by one sleep of 250 ms and a further check with a
  // time-out of 0. After two such rounds the stop set in tick 2 ends the fifth wait, so there is
  // no third sleep.
  EXPECT_EQ(event->waits, (std::vector<std::uint32_t>{250, 0, 250, 0, 250}));
}

TEST_F(MonitoringLoop, WithoutAStopEventTheLoopSleepsBetweenPasses) {
  std::atomic_store(&watcher_.ctx.stopEvent, std::shared_ptr<platform::StopEvent>());
  auto event = std::make_shared<FakeStopEvent>(watcher_.clock);
  hooks_.onTick = [&](int tick) {
    // The user-interface thread's event turns up later (as after a failed start).
    if (tick == 2) std::atomic_store(&watcher_.ctx.stopEvent, std::shared_ptr<platform::StopEvent>(event));
    if (tick == 3) event->set();
  };
  monitorFiles(monitor_);
  EXPECT_EQ(hooks_.ticks, 3);
  // Only the rounds before passes 1 and 2 sleep. From then on the event exists and is waited on
  // instead, and the stop set in tick 3 is seen there.
  EXPECT_EQ(watcher_.clock.sleeps(), (std::vector<std::uint32_t>{100, 100}));
}

// A probe told of accesses: passes look only at the files it names.
class ToldOfAccesses : public MonitoringLoop {
 protected:
  ToldOfAccesses() {
    watcher_.probe.toldOfAccesses = true;
    // Ten times the poll interval of 100 ms, so a run of up to seven passes does not reach a full
    // pass by its waits alone.
    watcher_.ctx.settings.AccessTimeFullPassInterval = 1000;
  }

  // The files probed by each pass (the baseline first), by file name.
  std::vector<std::string> probedByPass() const {
    std::vector<std::string> passes;
    std::size_t from = 0;
    // Each entry of passEnds_ is the probe count at the end of a pass, so a pass covers the probes
    // from the previous entry up to its own. With entries 3, 3, 5 the baseline has three names,
    // pass 1 gives an empty string and pass 2 has two names.
    for (std::size_t until : passEnds_) {
      std::string names;
      for (std::size_t i = from; i < until; ++i) names += (names.empty() ? "" : " ") + baseNameOf(i);
      passes.push_back(names);
      from = until;
    }
    return passes;
  }

  int runPasses(int passes, std::function<void(int)> betweenPasses) {
    return MonitoringLoop::runPasses(passes, [this, betweenPasses](int tick) {
      if (passEnds_.empty()) {  // the baseline
        passEnds_.push_back(watcher_.probe.probesAtLastDiscard + static_cast<std::size_t>(monitor_.table.count()));
      }
      passEnds_.push_back(watcher_.probe.probes.size());
      betweenPasses(tick);
    });
  }

 private:
  std::string baseNameOf(std::size_t probe) const {
    return std::string(baseName(watcher_.probe.probes[probe].c_str()));
  }
  std::vector<std::size_t> passEnds_;
};

// At rest the loop sleeps until the next full pass; the probe ends the sleep
// when it has files to name or lost reports.
TEST_F(ToldOfAccesses, PassesProbeTheNamedFilesInTableOrderAndAllAtTheSafetyPace) {
  const std::string& a = kA;
  const std::string& b = kB;
  const std::string& c = kC;
  runPasses(7, [&](int tick) {
    std::vector<std::string>& accessed = watcher_.probe.accessed;
    switch (tick) {
      case 1:  // named in reverse, twice, in another case, and a file never scanned
        accessed = {b, localPath("/BASE/DEN/C 100%.MP3"), b, localPath("/base/Den/new.mp3")};
        watcher_.probe.times[b] = kBase + 1;
        watcher_.probe.times[c] = kBase + 2;
        break;
      case 2:  // changed but not named: only the full pass, after the sleep, sees it
        watcher_.probe.times[a] = kBase + 3;
        break;
      case 4:
        watcher_.probe.accessed = {a};
        break;
      case 5:
        watcher_.probe.dropped = true;  // reports lost: a full pass at once
        break;
    }
  });
  // The scan lists Den before Kitchen.
  std::vector<std::string> expected = {"c 100%.mp3 a.mp3 b.mp3",  // baseline
                                       "",
                                       "c 100%.mp3 b.mp3",
                                       "c 100%.mp3 a.mp3 b.mp3",
                                       "c 100%.mp3 a.mp3 b.mp3",
                                       "a.mp3",
                                       "c 100%.mp3 a.mp3 b.mp3",
                                       ""};
  EXPECT_EQ(probedByPass(), expected);
  // The first pause is the poll interval (nothing named yet); then each lasts
  // until the full pass is due (the fake probe ends it at once while it has
  // names or lost reports), and after lost reports the poll interval again.
  EXPECT_EQ(watcher_.probe.waits, (std::vector<std::uint32_t>{100, 900, 900, 1000, 1000, 1000, 100, 900}));
  EXPECT_EQ(accessLines(), (std::vector<std::string>{"Mon Mar 01 09:05:09 2004 - ACCESS: c 100%.mp3",
                                                     "Mon Mar 01 09:05:08 2004 - ACCESS: b.mp3",
                                                     "Mon Mar 01 09:05:10 2004 - ACCESS: a.mp3"}));
  EXPECT_EQ(watcher_.probe.takes, 7);
}

// Where the system reports changes but no reads (Windows), the triggers are
// looked at at every pass, at the poll pace, at rest too; the other files only
// when named, and all at the full pass. A read of the trigger at rest is seen
// at the next pass, and its time is set back.
TEST_F(ToldOfAccesses, TriggersWhoseReadsAreNotReportedAreProbedAtEveryPass) {
  const std::string trigger = localPath("/base/Kitchen/!Generate Playlist Based on Song.m3u");
  files_.files[trigger] = "";
  watcher_.probe.times[trigger] = kBase;
  watcher_.probe.readsOfCloselyUnreported = true;
  watcher_.ctx.settings.AccessTimeFullPassInterval = 400;
  runPasses(5, [&](int tick) {
    if (tick == 1) watcher_.probe.times[trigger] = kBase + 5;  // read
    if (tick == 2) {
      watcher_.probe.accessed = {kB};  // written
      watcher_.probe.times[kA] = kBase + 6;  // read, unreported: seen at the full pass
    }
  });
  const std::string t(baseName(trigger.c_str()));
  std::vector<std::string> expected = {"c 100%.mp3 " + t + " a.mp3 b.mp3",  // baseline
                                       t,
                                       t + " " + t,  // the read, then the time set back
                                       t + " b.mp3",  // the report ended the wait at once
                                       t,
                                       "c 100%.mp3 " + t + " a.mp3 b.mp3"};
  EXPECT_EQ(probedByPass(), expected);
  // Every pause is the poll interval; only the fifth pass, 400 ms after the
  // baseline, probes every file.
  EXPECT_EQ(watcher_.probe.waits, (std::vector<std::uint32_t>(6, 100)));
  EXPECT_EQ(watcher_.probe.passes, (std::vector<bool>{true, false, false, false, false, true}));
  EXPECT_EQ(accessLines(), (std::vector<std::string>{"Mon Mar 01 09:05:12 2004 - ACCESS: " + t,
                                                     "Mon Mar 01 09:05:13 2004 - ACCESS: a.mp3"}));
  EXPECT_EQ(watcher_.probe.rearmed, std::vector<std::string>{trigger});
}

// A running sequence needs its tick every poll interval.
TEST_F(ToldOfAccesses, WhileASequenceRunsThePauseIsThePollInterval) {
  hooks_.active = true;
  runPasses(3, [](int) {});
  EXPECT_EQ(watcher_.probe.waits, (std::vector<std::uint32_t>{100, 100, 100, 100}));
}

TEST_F(ToldOfAccesses, ASafetyIntervalOfZeroProbesEveryFileEveryPass) {
  watcher_.ctx.settings.AccessTimeFullPassInterval = 0;
  runPasses(2, [](int) {});
  // Three files in the baseline and in both passes: 3 * 3 = 9, although the probe could have named
  // the accessed ones.
  EXPECT_EQ(watcher_.probe.probes.size(), 9u);
}

TEST_F(ToldOfAccesses, NoticesOfTheProbeAreLoggedWhenTheyCome) {
  runPasses(2, [this](int tick) {
    if (tick == 1) watcher_.probe.notice = "Access notifications ended for /base/Den";
  });
  EXPECT_EQ(watcher_.lines().back(), "[monitorFiles] Warning: Access notifications ended for /base/Den");
}

TEST(MonitoringRealFiles, OwnOpensAreNotAccessesAndALaterReadIs) {
  ZoneScope zone("UTC");
  testing_support::TempDir dir;
  // Declared before the watcher, which refers to it, so that it is destroyed after it.
  std::unique_ptr<platform::AccessProbe> probe = platform::createAccessProbe();
  TestWatcher watcher(platform::systemFileSystem(), *probe);
  watcher.ctx.settings.BaseMonitorDir = dir.path();
  std::vector<std::string> paths;
  for (const char* name : {"Kitchen/!Generate Playlist Based on Song.m3u", "Den/song.mp3"}) {
    paths.push_back(dir.write(name, "x"));
    // A time far in the past makes sure that a later read gives a different seconds value.
    ASSERT_TRUE(testing_support::setLastAccessTime(paths.back(), 1078131907));
  }
  Monitor monitor(watcher.ctx);
  // Same order as in the thread's body: the scan fills the table that the check and the baseline
  // then go through. The passes after it must find no access caused by these steps.
  createMonitoredFileList(monitor);
  checkMonitoredFileExistence(monitor);
  initAccessTimes(monitor);
  monitorPass(monitor);
  monitorPass(monitor);
  for (const std::string& line : watcher.lines()) EXPECT_EQ(line.find("ACCESS"), std::string::npos) << line;

  std::string content;
  // The stream is a temporary, so the file is opened, read and closed within this one statement.
  std::getline(std::ifstream(paths[0]), content);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the probe reads its notifications once a ms
  monitorPass(monitor);
  std::size_t access = 0;
  for (const std::string& line : watcher.lines()) {
    if (line.find(" - ACCESS: ") == std::string::npos) continue;
    ++access;
    EXPECT_NE(line.find(" - ACCESS: !Generate Playlist Based on Song.m3u"), std::string::npos) << line;
  }
  // Exactly one line, for the file that was read; the song beside it stays silent.
  EXPECT_EQ(access, 1u);
}

// The machine's probe, with a record of the files it was asked about.
class RecordingProbe : public platform::AccessProbe {
 public:
  explicit RecordingProbe(std::unique_ptr<platform::AccessProbe> probe) : probe_(std::move(probe)) {}
  bool watchDirectory(const std::string& dir) override { return probe_->watchDirectory(dir); }
  void discardEvents() override { probe_->discardEvents(); }
  void watchClosely(const std::string& path) override { probe_->watchClosely(path); }
  void beginPass(bool everyFile) override { probe_->beginPass(everyFile); }
  platform::Result probeFile(const std::string& path, platform::ProbedFile* file) override {
    probed.push_back(std::string(baseName(path)));
    return probe_->probeFile(path, file);
  }
  platform::Result rearmAccessTime(const std::string& path) override { return probe_->rearmAccessTime(path); }
  std::string takeNotice() override { return probe_->takeNotice(); }
  bool takeAccessedFiles(std::vector<std::string>* paths) override { return probe_->takeAccessedFiles(paths); }
  bool pollsClosely() const override { return probe_->pollsClosely(); }
  platform::WaitResult waitForAccess(platform::StopEvent& stop, std::uint32_t timeoutMs) override {
    return probe_->waitForAccess(stop, timeoutMs);
  }

  // The files asked about since the last call, each once, sorted.
  std::vector<std::string> takeProbed() {
    std::vector<std::string> names;
    names.swap(probed);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  }

  std::vector<std::string> probed;

 private:
  std::unique_ptr<platform::AccessProbe> probe_;
};

// Between two full passes a pass asks only about the files the system reported
// and, where it reports no reads (Windows), the triggers: a song written is
// asked about, the files left alone are not, and a read of the trigger is an
// ACCESS.
TEST(MonitoringRealFiles, BetweenFullPassesOnlyReportedFilesAndTriggersAreProbed) {
  ZoneScope zone("UTC");
  testing_support::TempDir dir;
  RecordingProbe probe(platform::createAccessProbe());
  TestWatcher watcher(platform::systemFileSystem(), probe);
  watcher.ctx.settings.BaseMonitorDir = dir.path();
  const std::string triggerName = "!Generate Playlist Based on Song.m3u";
  std::string trigger = dir.write("Kitchen/" + triggerName, "x");
  std::string song = dir.write("Kitchen/song.mp3", "x");
  std::string other = dir.write("Den/other.mp3", "x");
  for (const std::string& path : {trigger, song, other}) {
    ASSERT_TRUE(testing_support::setLastAccessTime(path, 1078131907));
  }
  Monitor monitor(watcher.ctx);
  createMonitoredFileList(monitor);
  checkMonitoredFileExistence(monitor);
  initAccessTimes(monitor);
  std::vector<std::string> always;
  if (probe.pollsClosely()) always.push_back(triggerName);
  probe.takeProbed();
  monitorPass(monitor);
  if (!monitor.accessesNamed) GTEST_SKIP() << "the system reports no changes here";
  EXPECT_EQ(probe.takeProbed(), always);

  std::ofstream(song, std::ios::binary | std::ios::app) << "x";
  std::vector<std::string> probed;
  // Reports come a little later.
  for (int i = 0; i < 100 && std::find(probed.begin(), probed.end(), "song.mp3") == probed.end(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    monitorPass(monitor);
    probed = probe.takeProbed();
  }
  std::vector<std::string> expected = always;
  expected.push_back("song.mp3");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(probed, expected);

  std::string content;
  std::getline(std::ifstream(trigger), content);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  monitorPass(monitor);
  std::vector<std::string> access;
  for (const std::string& line : watcher.lines()) {
    if (line.find(" - ACCESS: ") != std::string::npos) access.push_back(line.substr(line.find(" - ACCESS: ")));
  }
  EXPECT_EQ(access, std::vector<std::string>{" - ACCESS: " + triggerName});
}

}  // namespace
}  // namespace monitor
