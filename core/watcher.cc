#include "core/watcher.h"

#include <cstdio>
#include <cstdlib>

#include "core/base_folder_lock.h"
#include "core/playlist_output_check.h"
#include "core/time_text.h"
#include "core/watcher_places.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace core {
namespace {

// The previous run's log is kept under this suffix, one copy.
const char kPreviousLogSuffix[] = ".1";

void logStartupLine(WatcherContext& ctx, const WatcherStartup& startup) {
  std::tm local{};
  platform::toLocalTime(ctx.clock.now(), &local);
  std::string now = formatLocalTime(local);
  logMessage(ctx, "Sentrel %s compiled %s %s starting up at %s", startup.version.c_str(), startup.buildDate.c_str(),
             startup.buildTime.c_str(), now.c_str());
}

// Without a working socket library start-up goes on: each exchange with a player
// then fails and logs on its own.
void initWinsock(const WatcherStartup& startup) {
  int rc = startup.startSockets ? startup.startSockets() : 0;
  if (rc == 0) return;
  std::printf("ERR: Winsock failed to initialized - WSAStartup() returned %d\n", rc);
  std::fflush(stdout);
}

// The log starts afresh, and the last run's log is kept beside it as
// sentrel.log.1 (replacing the one before), so that the lines of a run that
// crashed survive the restart. Only a plain file moves: a log named /dev/null
// stays a device. A log file that cannot be written is told by the log itself.
void freshLog(WatcherContext& ctx, const WatcherStartup& startup, const std::string& logFilePath) {
  platform::Result kept = ctx.files.renamePlainFile(logFilePath, logFilePath + kPreviousLogSuffix);
  // Where the old copy cannot be replaced, the new run still starts afresh.
  if (!kept && kept.outcome != platform::Outcome::kNotFound) ctx.files.deletePlainFile(logFilePath);
  ctx.log.setFilePath(logFilePath);
  ctx.log.setFileReporter(startup.fileReporter, startup.logFileAdvice);
}

// The box of a second watcher: its fixed words, then, where the system names
// the first one, which it is and what to do.
void showAnotherInstance(WatcherUi& ui, const std::string& detail) {
  std::string text = kAnotherInstance;
  if (!detail.empty()) text += "\n" + detail;
  ui.window.showErrorBox(text, kNoMultipleInstances);
}

// One watcher per state folder: the lock, job and result files and the log are
// its alone. Taken before the log is touched, so that a running watcher's log
// stays as it is.
bool lockStateDir(WatcherUi& ui, const WatcherStartup& startup, const std::string& stateDir,
                  platform::LockAttempt* lock) {
  if (startup.takeInstanceLock) *lock = startup.takeInstanceLock(stateDir);
  if (lock->heldElsewhere) {
    std::string detail;
    if (!lock->holder.empty()) {
      detail = sentenceStart(printableText(lock->holder)) + " uses the state folder " + stateDir +
               "; stop it first, or name another folder with --state-dir.";
    }
    showAnotherInstance(ui, detail);
    return false;
  }
  if (!lock->result) {
    ui.window.showErrorBox("Unable to open the lock file " + lock->path + ": " + lock->result.reason +
                               ". Run sentrel as a user who may write that folder, or name another with --state-dir.",
                           "Initialization error");
    return false;
  }
  return true;
}

// A second watcher of the same base folder says which one holds it, in its log
// and its box, and ends.
bool holdBaseMonitorDir(WatcherUi& ui) {
  std::string detail;
  if (lockBaseMonitorDir(ui.ctx, &detail)) return true;
  logError(ui.ctx, "[lockBaseMonitorDir] ERROR: %s %s", kAnotherInstance, detail.c_str());
  showAnotherInstance(ui, detail);
  return false;
}

}  // namespace

std::string programDirOf(const std::string& executablePath) {
  std::size_t cut = executablePath.find_last_of(platform::kPathSeparators);
  return cut == std::string::npos ? std::string() : executablePath.substr(0, cut + 1);
}

std::string withTrailingSeparator(const std::string& folder) {
  if (folder.empty() || platform::isPathSeparator(folder.back())) return folder;
  return folder + platform::kPathSeparator;
}

int runWatcher(WatcherUi& ui, const WatcherStartup& startup, MonitoringThread& thread) {
  WatcherContext& ctx = ui.ctx;
  std::string programDir = programDirOf(startup.executablePath);
  WatcherPlaces places =
      watcherPlaces(programDir, WatcherPlaces{startup.configPath, startup.stateDir, startup.logFilePath});
  platform::LockAttempt lock;
  if (!lockStateDir(ui, startup, places.stateDir, &lock)) return 1;
  ctx.programDir = programDir;
  ctx.stateDir = places.stateDir;
  ctx.configPath = places.configPath;
  freshLog(ctx, startup, places.logFilePath);
  logStartupLine(ctx, startup);
  readConfigFile(ctx);
  ctx.takeFolderLock = startup.takeFolderLock;
  if (!holdBaseMonitorDir(ui)) return 1;
  checkPlaylistOutput(ctx);
  initWinsock(startup);
  if (ui.window.registerMainWindowClass() != 0) {
    ui.window.showErrorBox("Error registering window classes!", "Initialization error");
    return 1;
  }
  if (!ui.window.create(ctx.log)) {
    ui.window.showErrorBox("Error creating main application window!", "Initialization error");
    return 0;
  }
  int code = ui.loop.run([&](platform::Request request) {
    if (request == platform::Request::kStart) {
      startMonitoringThread(ui, thread, startup.monitoringThreadMain);
    } else if (request == platform::Request::kReload) {
      requestReload(ui);
    } else {
      Main_OnClose(ui);
    }
  });
  if (startup.stopSockets) startup.stopSockets();
  return code;
}

int runWatcherProcess(WatcherUi& ui, const WatcherStartup& startup) {
  MonitoringThread thread;
  int code = runWatcher(ui, startup, thread);
  if (!thread.hasEnded()) {
    // The monitoring thread did not stop in time: the process takes it along.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  thread.joinIfEnded();
  return code;
}

void startMonitoringThread(WatcherUi& ui, MonitoringThread& thread, std::function<int()> body) {
  if (!thread.start(std::move(body))) {
    logMessage(ui.ctx, "ERROR: Unable to create monitoring thread!");
    return;
  }
  ui.monitoringThread = &thread;
}

void requestReload(WatcherUi& ui) {
  WatcherContext& ctx = ui.ctx;
  logMessage(ctx, "[requestReload] Reload requested: the settings are read and BaseMonitorDir scanned again as soon "
                  "as no playlist generation runs");
  ctx.reloadRequested.store(true);
  // The monitoring thread may sleep until a file is opened. A fresh stop event in
  // place of the one it waits on, and that one set, wake it without stopping it:
  // the thread stops only when the event it waited on is still the current one.
  std::shared_ptr<platform::StopEvent> waitedOn = std::atomic_load(&ctx.stopEvent);
  if (!waitedOn) return;
  std::shared_ptr<platform::StopEvent> fresh(ctx.clock.createStopEvent());
  // Without a fresh one the thread sees the request after its next pass.
  if (fresh && std::atomic_compare_exchange_strong(&ctx.stopEvent, &waitedOn, fresh)) waitedOn->set();
}

void Main_OnClose(WatcherUi& ui) {
  WatcherContext& ctx = ui.ctx;
  logMessage(ctx, "[Main_OnClose] Trying to exit");
  if (ui.monitoringThread != nullptr && ui.monitoringThread->hasEnded()) {
    logMessage(ctx, "[Main_OnClose] Exiting");
    ui.window.destroy();
    return;
  }
  logMessage(ctx, "[Main_OnClose] Signalling monitoring thread to stop");
  // Before the thread has made its event there is nothing to set; a later
  // attempt sets it.
  if (auto stopEvent = std::atomic_load(&ctx.stopEvent)) stopEvent->set();
  ctx.clock.sleep(kCloseSleepMs);
  if (ui.firstCloseTick == 0) {
    ui.firstCloseTick = ctx.clock.ticks();
    ui.loop.post(platform::Request::kClose);
    return;
  }
  if (static_cast<std::uint32_t>(ctx.clock.ticks() - ui.firstCloseTick) <= kCloseGraceMs) {
    ui.loop.post(platform::Request::kClose);
    return;
  }
  logMessage(ctx, "Warning: Monitoring thread didn't terminate in time.. exiting anyway");
  ui.window.destroy();
}

}  // namespace core
