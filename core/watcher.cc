#include "core/watcher.h"

#include <cstdio>
#include <cstdlib>

#include "core/time_text.h"
#include "core/watcher_places.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace core {
namespace {

// The Part's words of the box, and its caption.
const char kAnotherInstance[] = "Another instance of sentrel is already running!";
const char kNoMultipleInstances[] = "No multiple instances allowed";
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

// "process 1234 (...)" as the start of a sentence.
std::string sentenceStart(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The box of a second watcher: the Part's words, then, where the system names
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

// One watcher per base folder, whoever runs it and wherever its own files are:
// a second watcher of the same players would answer each of their triggers
// twice. A folder that cannot be opened is not watched (discovery says so) and
// needs no lock.
bool lockBaseMonitorDir(WatcherUi& ui, const WatcherStartup& startup) {
  if (!startup.takeFolderLock) return true;
  WatcherContext& ctx = ui.ctx;
  const std::string& base = ctx.settings.BaseMonitorDir;
  platform::LockAttempt lock = startup.takeFolderLock(base);
  ui.baseFolderLock = std::move(lock.lock);
  if (!lock.heldElsewhere) return true;
  std::string holder = lock.holder.empty() ? "another watcher" : printableText(lock.holder);
  std::string detail = sentenceStart(holder) + " watches " + base + "; stop it first, or set another BaseMonitorDir in " +
                       settingsPath(ctx) + ".";
  logError(ctx, "[lockBaseMonitorDir] ERROR: %s %s", kAnotherInstance, detail.c_str());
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
  if (!lockBaseMonitorDir(ui, startup)) return 1;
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
