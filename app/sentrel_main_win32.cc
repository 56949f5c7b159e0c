// sentrel: the resident watcher, as a Windows desktop program: a tray icon and a
// hidden log window. Polls the access times below BaseMonitorDir, drives the
// players over HTTP and runs the playlist generator.

#include <windows.h>  // WinMain()

#include <memory>

#include "core/context.h"
#include "core/event_log.h"
#include "core/version.h"
#include "core/watcher.h"
#include "monitor/monitor.h"
#include "monitor/monitoring_loop.h"
#include "platform/access_probe.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/network.h"
#include "platform/process.h"
#include "platform/program.h"
#include "sequence/generation_sequence.h"
#include "shell/win32/main_window_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  shell::MainWindowState state;
  state.instance = instance;
  shell::Win32MessageLoop loop(state);
  shell::Win32MainWindow window(state);

  platform::Clock& clock = platform::systemClock();
  platform::FileSystem& files = platform::systemFileSystem();
  core::EventLog log(clock, files);
  platform::Network& network = platform::systemNetwork();
  std::unique_ptr<platform::AccessProbe> probe = platform::createAccessProbe();
  core::WatcherContext ctx({clock, files, *probe, network, platform::systemProcessRunner()}, log);
  sequence::PlaylistSequence playlistSequence(ctx);
  monitor::Monitor monitor(ctx, &playlistSequence);
  core::WatcherUi ui(ctx, window, loop);

  core::WatcherStartup startup;
  startup.executablePath = platform::executablePath();
  startup.version = core::kVersion;
  startup.buildDate = core::kBuildDate;
  startup.buildTime = core::kBuildTime;
  // One watcher per desktop: the first one's main window, hidden as it is, is found.
  startup.takeInstanceLock = [](const std::string&) {
    platform::LockAttempt attempt;
    attempt.heldElsewhere = shell::anotherWatcherRuns();
    return attempt;
  };
  // One watcher per base folder, whichever desktop or user runs it.
  startup.takeFolderLock = [](const std::string& folder) { return platform::acquireFolderLock(folder); };
  startup.startSockets = [&network] { return network.startup(); };
  startup.stopSockets = [&network] { network.cleanup(); };
  startup.monitoringThreadMain = [&monitor] { return monitor::monitoringThreadMain(monitor); };

  return core::runWatcherProcess(ui, startup);
}
