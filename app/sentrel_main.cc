// sentrel: the resident watcher. Polls the access times below BaseMonitorDir,
// drives the players over HTTP and runs the playlist generator.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/context.h"
#include "core/event_log.h"
#include "core/watcher.h"
#include "monitor/monitor.h"
#include "monitor/monitoring_loop.h"
#include "platform/access_probe.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/network.h"
#include "platform/process.h"
#include "platform/program.h"
#include "sequence/generation_sequence.h"
#include "shell/headless/headless_main_window.h"

int main() {
  // First, before any other thread: the loop takes SIGINT and SIGTERM as close requests.
  std::unique_ptr<platform::EventLoop> loop = platform::createEventLoop();
  platform::Clock& clock = platform::systemClock();
  platform::FileSystem& files = platform::systemFileSystem();
  core::EventLog log(clock, files);
  core::WatcherContext ctx(clock, files, log);
  ctx.processes = &platform::systemProcessRunner();
  platform::Network& network = platform::systemNetwork();
  ctx.network = &network;
  std::unique_ptr<platform::AccessProbe> probe = platform::createAccessProbe();
  ctx.accessProbe = probe.get();
  sequence::PlaylistSequence playlistSequence(ctx);
  monitor::Monitor monitor(ctx, &playlistSequence);

  shell::HeadlessMainWindow window(*loop);
  core::WatcherUi ui(ctx, window, *loop);
  std::unique_ptr<platform::InstanceLock> instanceLock;

  core::WatcherStartup startup;
  startup.executablePath = platform::executablePath();
  startup.buildDate = __DATE__;
  startup.buildTime = __TIME__;
  startup.takeInstanceLock = [&instanceLock](const std::string& programDir) {
    instanceLock = platform::acquireInstanceLock(programDir, "sentrel");
    return instanceLock != nullptr;
  };
  startup.startSockets = [&network] { return network.startup(); };
  startup.stopSockets = [&network] { network.cleanup(); };
  startup.monitoringThreadMain = [&monitor] { return monitor::monitoringThreadMain(monitor); };

  core::MonitoringThread thread;
  int code = core::runWatcher(ui, startup, thread);
  if (!thread.hasEnded()) {
    // The monitoring thread did not stop in time: the process takes it along.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  thread.joinIfEnded();
  return code;
}
