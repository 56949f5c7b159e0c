/*
 * Drives start-up, the stop protocol and the reload request over a fake clock, file system, window
 * and event loop, so that two seconds of grace cost no real waiting and logs and boxes can be
 * compared as text. The StopProtocol and Reload tests call the handlers themselves from the loop's
 * callback, with a thread object whose end they decide. The RunWatcher tests go through runWatcher
 * as a whole, with lock functions that answer as the case needs. Where the event loop is to run
 * and end, a close request is posted before the call, because runWatcher returns only after the
 * loop.
 */
#include "core/watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <vector>

#include "testing/fake_event_loop.h"
#include "testing/fake_main_window.h"
#include "testing/local_path.h"
#include "testing/log_file.h"
#include "testing/test_watcher.h"
#include "testing/zone_scope.h"

namespace {

using platform::Request;
using testing_support::FakeEventLoop;
using testing_support::FakeMainWindow;

// Plays the monitoring thread for the stop protocol, which asks hasEnded whether it is over. It
// counts as running until a test sets ended; left alone, it uses up the whole grace period.
struct StuckThread : core::MonitoringThreadView {
  bool hasEnded() override { return ended; }
  bool ended = false;
};

// A watcher over fakes whose log is the file /prog/sentrel.log, with its window.
struct Watcher : testing_support::TestWatcher {
  Watcher() : window(loop), ui(ctx, window, loop) {
    // The StopProtocol and Reload tests never pass through runWatcher, so the log needs its file
    // from here.
    log.setFilePath("/prog/sentrel.log");
  }
  // Indexing the map adds an empty entry when there is no log yet, so a missing log reads as an
  // empty one.
  std::vector<std::string> lines() { return testing_support::logFileMessages(files.files["/prog/sentrel.log"]); }
  // Compares whole messages, not parts of them; each match adds 1 because the bool converts to an
  // int.
  int countLines(const std::string& text) {
    int n = 0;
    for (const auto& line : lines()) n += line == text;
    return n;
  }

  // Members are built in the order declared here, whatever the initializer list says. window takes
  // loop, and ui refers to both, so loop stays first and ui last; ctx belongs to the base and
  // exists before them.
  FakeEventLoop loop;
  FakeMainWindow window;
  core::WatcherUi ui;
};

TEST(StopProtocol, ThreadThatEndsAtOnceGivesExitingOnTheNextAttempt) {
  Watcher w;
  StuckThread thread;
  w.ui.monitoringThread = &thread;
  auto event = std::shared_ptr<platform::StopEvent>(w.clock.createStopEvent());
  std::atomic_store(&w.ctx.stopEvent, event);
  w.loop.post(Request::kClose);
  int code = w.loop.run([&](Request) {
    core::Main_OnClose(w.ui);
    // Read after Main_OnClose has returned: the first attempt still finds the thread running and
    // sets the event, and only the second finds it ended. Setting ended any earlier would skip the
    // signalling step this test is about.
    thread.ended = static_cast<testing_support::FakeStopEvent&>(*event).isSet();
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(1, w.window.destroyed);
  EXPECT_EQ((std::vector<std::string>{"[Main_OnClose] Trying to exit",
                                      "[Main_OnClose] Signalling monitoring thread to stop",
                                      "[Main_OnClose] Trying to exit", "[Main_OnClose] Exiting"}),
            w.lines());
  // One sleep for two attempts: the one that finds the thread ended does not signal and so does
  // not sleep.
  EXPECT_EQ(std::vector<std::uint32_t>{50}, w.clock.sleeps());
}

// A thread that never stops: attempts every 50 ms until 2,000 ms after the first,
// then the warning; the same with the tick counter wrapping in between.
TEST(StopProtocol, GracePeriodEndsAfter2000MsAlsoAcrossTheWrap) {
  // The second start lies 256 ticks before the wrap. With 50 ms per attempt the counter goes from
  // 0xFFFFFFFA to 44 in the sixth sleep, and only an unsigned difference of ticks still gives the
  // true time elapsed there.
  for (std::uint32_t start : {1000u, 0xFFFFFF00u}) {
    Watcher w;
    w.clock.setTicks(start);
    StuckThread thread;
    w.ui.monitoringThread = &thread;
    w.loop.post(Request::kClose);
    EXPECT_EQ(0, w.loop.run([&](Request) { core::Main_OnClose(w.ui); }));
    EXPECT_EQ(1, w.window.destroyed);
    // The first attempt stores its tick after its sleep; attempts go on while the
    // difference is at most 2,000: 1 + 40 re-posts, then one more that gives up.
    EXPECT_EQ(42, w.countLines("[Main_OnClose] Trying to exit")) << start;
    EXPECT_EQ(42, w.countLines("[Main_OnClose] Signalling monitoring thread to stop"));
    EXPECT_EQ(1, w.countLines("Warning: Monitoring thread didn't terminate in time.. exiting anyway"));
    // The sum wraps like the tick itself and is 0xFFFFFF32 for the second start. It also shows
    // that the 41 later attempts left the first tick alone; storing it anew each time would never
    // let the grace period end.
    EXPECT_EQ(start + 50u, w.ui.firstCloseTick);
  }
}

// ui.monitoringThread stays null, as when the thread could not be created. Nothing can then report
// an end, so the close goes through the whole grace period and finishes with the warning instead
// of "Exiting".
TEST(StopProtocol, MissingThreadCountsAsRunning) {
  Watcher w;
  w.loop.post(Request::kClose);
  w.loop.run([&](Request) { core::Main_OnClose(w.ui); });
  EXPECT_EQ(1, w.countLines("Warning: Monitoring thread didn't terminate in time.. exiting anyway"));
  EXPECT_EQ(0, w.countLines("[Main_OnClose] Exiting"));
}

// The start-up data the RunWatcher tests share; each changes its own copy. The executable's path
// makes /prog/ the default folder for settings, state and log. takeFolderLock and the socket
// functions stay empty, so these steps are left out unless a test fills them in.
core::WatcherStartup startupFor(bool lockFree) {
  core::WatcherStartup s;
  s.executablePath = "/prog/sentrel";
  s.version = "1.0.0.1";
  s.buildDate = "Jul 17 2003";
  s.buildTime = "12:08:18";
  s.takeInstanceLock = [lockFree](const std::string&) {
    platform::LockAttempt attempt;
    // Even the granted attempt carries no lock object, so tests using this function check the
    // decision to go on, not that a lock is held.
    attempt.heldElsewhere = !lockFree;
    return attempt;
  };
  // Returns at once without looking at the stop event, so a started thread ends by itself.
  s.monitoringThreadMain = [] { return 0; };
  return s;
}

TEST(RunWatcher, StartsWithAFreshLogAndTheStartupLineAndKeepsThePreviousLog) {
  Watcher w;
  w.files.files["/prog/sentrel.log"] = "old run\n";
  w.files.files["/prog/sentrel.log.1"] = "the run before\n";
  w.files.files["/prog/sentrel.cfg"] = "UserTimeout=9000\n";
  w.clock.setNow(1058436498);  // Thu Jul 17 10:08:18 2003 UTC
  // The start-up line shows local time; fixing the zone makes 1058436498 read 10:08:18 on any
  // machine.
  testing_support::ZoneScope zone("UTC");
  core::MonitoringThread thread;
  w.loop.post(Request::kClose);  // served after the start request
  int code = core::runWatcher(w.ui, startupFor(true), thread);
  EXPECT_EQ(0, code);
  std::vector<std::string> lines = w.lines();
  // ASSERT leaves the test here, since lines[0] and lines[1] would otherwise be read past the end
  // of a shorter log.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("Sentrel 1.0.0.1 compiled Jul 17 2003 12:08:18 starting up at Thu Jul 17 10:08:18 2003", lines[0]);
  EXPECT_EQ("[readConfigFile] Processed config file /prog/sentrel.cfg", lines[1]);
  EXPECT_EQ(9000, w.ctx.settings.UserTimeout);
  EXPECT_EQ("/prog/", w.ctx.programDir);
  // One older log is kept: the last run's text replaces "the run before", which is gone.
  EXPECT_EQ("old run\n", w.files.files["/prog/sentrel.log.1"]);
}

// A packaged watcher names its places: nothing is read or written beside the program.
TEST(RunWatcher, NamedPlacesHoldSettingsLogAndLock) {
  Watcher w;
  w.files.files["/etc/sentrel/sentrel.cfg"] = "UserTimeout=7000\n";
  w.files.files["/var/log/sentrel/sentrel.log"] = "old run\n";
  // A decoy in the default place: if it were read, UserTimeout would be 9000 instead of 7000.
  w.files.files["/prog/sentrel.cfg"] = "UserTimeout=9000\n";
  core::WatcherStartup startup = startupFor(true);
  startup.configPath = "/etc/sentrel/sentrel.cfg";
  // Named without its final separator on purpose; the lock function and ctx.stateDir must both see
  // it with one, since file names are appended to it directly.
  startup.stateDir = testing_support::localPath("/var/lib/sentrel");
  startup.logFilePath = "/var/log/sentrel/sentrel.log";
  std::string lockedDir;
  startup.takeInstanceLock = [&lockedDir](const std::string& dir) {
    lockedDir = dir;
    return platform::LockAttempt();
  };
  core::MonitoringThread thread;
  w.loop.post(Request::kClose);
  EXPECT_EQ(0, core::runWatcher(w.ui, startup, thread));
  EXPECT_EQ(testing_support::localPath("/var/lib/sentrel/"), lockedDir);
  EXPECT_EQ(testing_support::localPath("/var/lib/sentrel/"), w.ctx.stateDir);
  EXPECT_EQ("/prog/", w.ctx.programDir);
  EXPECT_EQ(7000, w.ctx.settings.UserTimeout);
  std::string log = w.files.files["/var/log/sentrel/sentrel.log"];
  // Searches the raw file, where the line still has its "[0] " prefix. Position 0 shows that the
  // log was begun afresh and not appended to "old run".
  EXPECT_EQ(0u, log.find("[0] Sentrel 1.0.0.1 compiled")) << log;
  EXPECT_EQ("old run\n", w.files.files["/var/log/sentrel/sentrel.log.1"]);
  EXPECT_NE(std::string::npos, log.find("Processed config file /etc/sentrel/sentrel.cfg"));
  // A result of 0 means the path begins with /prog/sentrel.log, so the check covers a rotated
  // /prog/sentrel.log.1 as well.
  for (const auto& file : w.files.files) EXPECT_NE(0u, file.first.find("/prog/sentrel.log")) << file.first;
}

// Each block builds its own Watcher, because a run leaves boxes, files and settings behind. A lock
// that is refused or cannot be made and a window class that is not registered give 1; a main
// window that cannot be created gives a box but 0, and an unwritable log stops nothing.
TEST(RunWatcher, FailuresOfStartupGiveTheirBoxesAndExitCodes) {
  {
    Watcher w;
    w.files.files["/prog/sentrel.log"] = "first watcher's log\n";
    core::MonitoringThread thread;
    EXPECT_EQ(1, core::runWatcher(w.ui, startupFor(false), thread));
    EXPECT_EQ(std::vector<std::string>{"No multiple instances allowed: Another instance of sentrel is already running!"},
              w.window.boxes);
    // The instance lock has to come before the log is opened: a second instance that began its log
    // first would move the running one's file to sentrel.log.1.
    EXPECT_EQ("first watcher's log\n", w.files.files["/prog/sentrel.log"]);
  }
  {
    Watcher w;
    w.files.files["/prog/sentrel.log"] = "first watcher's log\n";
    core::WatcherStartup startup = startupFor(true);
    startup.takeInstanceLock = [](const std::string& dir) {
      platform::LockAttempt attempt;
      // The folder arrives with its separator, so the name is simply appended. Both this path and
      // the failure's text reappear in the box.
      attempt.path = dir + ".sentrel.lock";
      attempt.result = platform::Result::failure(platform::Outcome::kFailed, "Permission denied");
      return attempt;
    };
    core::MonitoringThread thread;
    EXPECT_EQ(1, core::runWatcher(w.ui, startup, thread));
    EXPECT_EQ(std::vector<std::string>{"Initialization error: Unable to open the lock file /prog/.sentrel.lock: "
                                       "Permission denied. Run sentrel as a user who may write that folder, or name "
                                       "another with --state-dir."},
              w.window.boxes);
    EXPECT_EQ("first watcher's log\n", w.files.files["/prog/sentrel.log"]);
  }
  {
    // A log that cannot be written: the user is told once, and the watcher runs.
    Watcher w;
    w.files.unwritable.insert("/prog/sentrel.log");
    core::WatcherStartup startup = startupFor(true);
    struct Told : core::LogMirror {
      void addLine(const std::string& line, core::LogPriority) override { lines.push_back(line); }
      std::vector<std::string> lines;
    } told;
    startup.fileReporter = &told;
    startup.logFileAdvice = "name another with --log-file";
    core::MonitoringThread thread;
    // This case reaches the event loop and needs a request to end it; the blocks above return
    // before the loop.
    w.loop.post(Request::kClose);
    EXPECT_EQ(0, core::runWatcher(w.ui, startup, thread));
    EXPECT_EQ(std::vector<std::string>{"[0] [logMessage] Warning: Unable to write the log file /prog/sentrel.log: "
                                       "Permission denied; its lines are lost until it can be written again (name "
                                       "another with --log-file)"},
              told.lines);
    EXPECT_TRUE(w.window.boxes.empty());
  }
  {
    Watcher w;
    w.window.registerResult = 1;
    core::MonitoringThread thread;
    EXPECT_EQ(1, core::runWatcher(w.ui, startupFor(true), thread));
    EXPECT_EQ(std::vector<std::string>{"Initialization error: Error registering window classes!"}, w.window.boxes);
  }
  {
    Watcher w;
    w.window.createResult = false;
    core::MonitoringThread thread;
    // No close request is posted, so runWatcher must come back by itself once the window is
    // missing, and with 0, unlike the failed registration above.
    EXPECT_EQ(0, core::runWatcher(w.ui, startupFor(true), thread));
    EXPECT_EQ(std::vector<std::string>{"Initialization error: Error creating main application window!"},
              w.window.boxes);
  }
}

// One watcher per base folder: the lock is asked for the BaseMonitorDir of the
// settings; a second watcher of that folder says which one holds it, in its log
// and its box, and ends with 1 before it starts anything.
TEST(RunWatcher, ASecondWatcherOfTheBaseFolderNamesTheFirstAndEnds) {
  Watcher w;
  w.files.files["/prog/sentrel.cfg"] = "BaseMonitorDir=/srv/players\n";
  core::WatcherStartup startup = startupFor(true);
  std::string asked;
  startup.takeFolderLock = [&asked](const std::string& folder) {
    asked = folder;
    platform::LockAttempt attempt;
    attempt.heldElsewhere = true;
    attempt.holder = "process 1234 (sentrel, user sentrel)";
    return attempt;
  };
  int sockets = 0;
  // The comma expression counts the call and returns 0, the code for success, so a start made by
  // mistake would show in the count and not as a socket error.
  startup.startSockets = [&sockets] { return ++sockets, 0; };
  core::MonitoringThread thread;
  EXPECT_EQ(1, core::runWatcher(w.ui, startup, thread));
  EXPECT_EQ("/srv/players", asked);
  // The holder opens a sentence here, so "process 1234" from the lock attempt appears as "Process
  // 1234". The same text follows a line break in the box and a space in the log.
  const std::string detail =
      "Process 1234 (sentrel, user sentrel) watches /srv/players; stop it first, or set another BaseMonitorDir in "
      "/prog/sentrel.cfg.";
  EXPECT_EQ(std::vector<std::string>{"No multiple instances allowed: Another instance of sentrel is already running!\n" +
                                     detail},
            w.window.boxes);
  // Unlike a refused state folder, this refusal is in the log. BaseMonitorDir is known only after
  // the settings are read, and by then the log is already open.
  std::vector<std::string> lines = w.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("[lockBaseMonitorDir] ERROR: Another instance of sentrel is already running! " + detail, lines.back());
  EXPECT_EQ(0, sockets);
  EXPECT_FALSE(thread.hasEnded());  // never started
}

TEST(RunWatcher, TheBaseFolderLockIsHeldWhileTheWatcherRuns) {
  // The test asks only whether ctx.baseFolderLock points to something, so an empty type will do.
  struct Held : platform::InstanceLock {};
  for (bool folderExists : {true, false}) {
    Watcher w;
    core::WatcherStartup startup = startupFor(true);
    startup.takeFolderLock = [folderExists](const std::string& folder) {
      platform::LockAttempt attempt;
      attempt.path = folder;
      if (folderExists) {
        attempt.lock = std::make_unique<Held>();
      } else {
        // Neither a lock nor a holder: the folder was not found. A failed instance lock ends
        // start-up with 1, but this failure must not.
        attempt.result = platform::Result::failure(platform::Outcome::kNotFound, "No such file or directory");
      }
      return attempt;
    };
    core::MonitoringThread thread;
    w.loop.post(Request::kClose);
    // A folder that cannot be opened is not watched: the watcher runs without a lock.
    EXPECT_EQ(0, core::runWatcher(w.ui, startup, thread)) << folderExists;
    // Looked at after runWatcher has returned: the lock lives in the context and is not released
    // by the end of the call.
    EXPECT_EQ(folderExists, w.ctx.baseFolderLock != nullptr);
    EXPECT_TRUE(w.window.boxes.empty());
  }
}

TEST(RunWatcher, ASecondWatcherOfTheStateFolderNamesTheFirst) {
  Watcher w;
  w.files.files["/prog/sentrel.log"] = "first watcher's log\n";
  core::WatcherStartup startup = startupFor(true);
  startup.takeInstanceLock = [](const std::string&) {
    platform::LockAttempt attempt;
    attempt.heldElsewhere = true;
    attempt.holder = "process 77 (sentrel, user root)";
    return attempt;
  };
  core::MonitoringThread thread;
  EXPECT_EQ(1, core::runWatcher(w.ui, startup, thread));
  // With a holder known, a second line names it and the ways out; the refusal without a holder,
  // tested above, shows the headline alone.
  EXPECT_EQ(std::vector<std::string>{"No multiple instances allowed: Another instance of sentrel is already running!\n"
                                     "Process 77 (sentrel, user root) uses the state folder /prog/; stop it first, or "
                                     "name another folder with --state-dir."},
            w.window.boxes);
  EXPECT_EQ("first watcher's log\n", w.files.files["/prog/sentrel.log"]);
}

// A reload request (SIGHUP) wakes the monitoring thread without stopping it: the
// event it waits on is set only once a fresh one has taken its place. A close
// request afterwards sets the fresh one.
TEST(Reload, WakesTheMonitoringThreadWithAFreshEventAndAClosePutsItToStop) {
  Watcher w;
  StuckThread thread;
  w.ui.monitoringThread = &thread;
  auto waitedOn = std::shared_ptr<platform::StopEvent>(w.clock.createStopEvent());
  // The monitoring thread may load this pointer while the user-interface thread replaces it, hence
  // the atomic functions on both sides.
  std::atomic_store(&w.ctx.stopEvent, waitedOn);
  w.loop.post(Request::kReload);
  w.loop.post(Request::kClose);
  std::shared_ptr<platform::StopEvent> fresh;
  w.loop.run([&](Request request) {
    if (request == Request::kReload) {
      core::requestReload(w.ui);
      // Loaded after the reload, this is the event the thread would wait on next. If the old one
      // were set before the exchange, a thread waking in between could pick up the same, already
      // set event again.
      fresh = std::atomic_load(&w.ctx.stopEvent);
      EXPECT_TRUE(static_cast<testing_support::FakeStopEvent&>(*waitedOn).isSet());
      EXPECT_NE(fresh, waitedOn);
      EXPECT_FALSE(static_cast<testing_support::FakeStopEvent&>(*fresh).isSet());
      return;
    }
    core::Main_OnClose(w.ui);
    // Follows the fresh event: waitedOn has been set since the reload, so watching it would let
    // the thread end even if the close had signalled nothing.
    thread.ended = static_cast<testing_support::FakeStopEvent&>(*fresh).isSet();
  });
  // No real thread runs here, so the flag stays as requestReload left it, and the close does not
  // clear it.
  EXPECT_TRUE(w.ctx.reloadRequested);
  EXPECT_EQ(1, w.window.destroyed);
  EXPECT_EQ("[requestReload] Reload requested: the settings are read and BaseMonitorDir scanned again as soon as no "
            "playlist generation runs",
            w.lines().front());
}

// A path without a separator gives an empty folder, so file names appended to it are relative to
// the current directory.
TEST(ProgramDir, KeepsTheSeparator) {
  EXPECT_EQ("/opt/sentrel/", core::programDirOf("/opt/sentrel/sentrel"));
  EXPECT_EQ("", core::programDirOf("sentrel"));
}

}  // namespace
