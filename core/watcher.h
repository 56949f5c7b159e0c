#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/context.h"
#include "core/main_window.h"
#include "core/monitoring_thread.h"
#include "platform/event_loop.h"
#include "platform/program.h"

namespace core {

/// Grace period of the stop protocol, from the first close attempt that found
/// the monitoring thread running.
constexpr std::uint32_t kCloseGraceMs = 2000;
/// Sleep of the user-interface thread in every close attempt that signals.
constexpr std::uint32_t kCloseSleepMs = 50;

/// The user-interface thread's side of the watcher.
struct WatcherUi {
  WatcherUi(WatcherContext& ctx, MainWindow& window, platform::EventLoop& loop)
      : ctx(ctx), window(window), loop(loop) {}

  WatcherContext& ctx;
  MainWindow& window;
  platform::EventLoop& loop;
  /// The monitoring thread; null until started or when it could not be created.
  MonitoringThreadView* monitoringThread = nullptr;
  /// Tick of the first close attempt that found the thread running; 0 = not yet.
  std::uint32_t firstCloseTick = 0;
};

/// What start-up needs from the program around it.
struct WatcherStartup {
  std::string executablePath;
  std::string version;    ///< "1.0.0.1"
  std::string buildDate;  ///< "Jul 17 2003"
  std::string buildTime;  ///< "12:08:18"
  /// Where the watcher's files are, as the command line names them; empty: the
  /// default of watcherPlaces (packaged, or beside the executable).
  std::string configPath;   ///< the settings file
  std::string stateDir;     ///< lock, job and result files, and the log
  std::string logFilePath;  ///< the log; empty: sentrel.log in the state folder
  /// Takes the single-instance lock for the state folder (ending with its
  /// separator); the watcher holds what it gives until it ends.
  std::function<platform::LockAttempt(const std::string& stateDir)> takeInstanceLock;
  /// Takes the lock of BaseMonitorDir, so that one watcher serves its players;
  /// null: none is taken.
  std::function<platform::LockAttempt(const std::string& folder)> takeFolderLock;
  /// Starts the socket library: 0, or the library's error code.
  std::function<int()> startSockets;
  std::function<void()> stopSockets;
  /// The monitoring thread's body.
  std::function<int()> monitoringThreadMain;
  /// Where the log tells that its file cannot be written, and that it can be
  /// again (standard error); null: only the log's other sinks are told.
  core::LogMirror* fileReporter = nullptr;
  /// What the user may do about a log file that cannot be written; empty: nothing said.
  std::string logFileAdvice;
};

/// The directory of executablePath, ending with its separator; empty when the
/// path has none.
std::string programDirOf(const std::string& executablePath);

/// folder ending with the platform's separator (one added when it has none).
std::string withTrailingSeparator(const std::string& folder);

/// Start-up, event loop and end of the watcher. Returns the exit code: 1 when
/// another instance runs (on the same state folder or BaseMonitorDir), the lock
/// file cannot be made or the window class is not registered, 0 otherwise.
int runWatcher(WatcherUi& ui, const WatcherStartup& startup, MonitoringThread& thread);

/// runWatcher for a program's main, with a monitoring thread of its own. When that
/// thread did not stop in time, the process ends here with the exit code and takes
/// the thread along, so that no static object is destroyed under it.
int runWatcherProcess(WatcherUi& ui, const WatcherStartup& startup);

/// Handler of the start request: starts the monitoring thread.
void startMonitoringThread(WatcherUi& ui, MonitoringThread& thread, std::function<int()> body);

/// Handler of the reload request (SIGHUP): asks the monitoring thread to read the
/// settings and scan BaseMonitorDir again once no sequence runs, and wakes it.
/// User-interface thread.
void requestReload(WatcherUi& ui);

/// Handler of every close request: one non-blocking attempt of the stop protocol.
void Main_OnClose(WatcherUi& ui);

}  // namespace core
