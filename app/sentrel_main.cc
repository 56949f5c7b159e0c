// sentrel: the resident watcher. Notices accesses to the files below BaseMonitorDir,
// drives the players over HTTP and runs the playlist generator.

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/command_line.h"
#include "core/context.h"
#include "core/event_log.h"
#include "core/version.h"
#include "core/watcher.h"
#include "core/watcher_options.h"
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
#include "shell/headless/journal.h"
#include "shell/headless/terminal.h"

namespace {

constexpr int kGoOn = -1;

// A wrong command line, told on standard error (as an error, under the journal).
int usageError(const std::string& error) {
  std::ostringstream text;
  int code = core::usageError(text, "sentrel", error, core::kWatcherUsage);
  shell::writeStandardError(core::LogPriority::kError, text.str());
  return code;
}

// What is wrong with a settings file named on the command line; empty when it
// can be read. It must be: the defaults in its place would watch another folder
// than the one meant.
std::string namedSettingsProblem(const std::string& path) {
  std::string start = "--config " + path;
  platform::Result readable = platform::systemFileSystem().canOpenForReading(path);
  if (readable.outcome == platform::Outcome::kNotFound) return start + ": no such file";
  if (!readable) return start + ": " + readable.reason;
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored) ? std::string() : start + ": not a file";
}

// Reads the command line; kGoOn when the watcher is to start, otherwise the exit
// code (help, version, or a wrong line, which is told on standard error).
int readCommandLine(int argc, char** argv, core::WatcherOptions* options) {
  std::string error;
  if (!core::readWatcherOptions(std::vector<std::string>(argv + 1, argv + argc), options, &error)) {
    return usageError(error);
  }
  if (options->help || options->version) {
    std::cout << (options->help ? core::kWatcherUsage : core::versionText("sentrel"));
    return 0;
  }
  std::error_code ignored;
  if (!options->configPath.empty()) error = namedSettingsProblem(options->configPath);
  if (!options->stateDir.empty() && !std::filesystem::is_directory(options->stateDir, ignored)) {
    error = "--state-dir " + options->stateDir + ": no such folder";
  }
  std::filesystem::path logDir = std::filesystem::path(options->logFilePath).parent_path();
  if (!options->logFilePath.empty() && !logDir.empty() && !std::filesystem::is_directory(logDir, ignored)) {
    error = "--log-file " + options->logFilePath + ": no such folder " + logDir.string();
  }
  return error.empty() ? kGoOn : usageError(error);
}

}  // namespace

int main(int argc, char** argv) {
  core::WatcherOptions options;
  if (int code = readCommandLine(argc, argv, &options); code != kGoOn) return code;

  // First, before any other thread: the loop takes SIGINT and SIGTERM as close requests.
  std::unique_ptr<platform::EventLoop> loop = platform::createEventLoop();
  platform::Clock& clock = platform::systemClock();
  platform::FileSystem& files = platform::systemFileSystem();
  core::EventLog log(clock, files);
  // Under systemd the journal gets every line; so does a terminal when asked.
  bool journal = shell::standardErrorIsJournal();
  shell::StandardErrorLogSink mirror(journal);
  if (journal || (options.foreground && shell::standardErrorIsTerminal())) log.setMirror(&mirror);
  platform::Network& network = platform::systemNetwork();
  std::unique_ptr<platform::AccessProbe> probe = platform::createAccessProbe();
  core::WatcherContext ctx({clock, files, *probe, network, platform::systemProcessRunner()}, log);
  sequence::PlaylistSequence playlistSequence(ctx);
  monitor::Monitor monitor(ctx, &playlistSequence);

  shell::HeadlessMainWindow window(*loop);
  core::WatcherUi ui(ctx, window, *loop);

  core::WatcherStartup startup;
  startup.executablePath = platform::executablePath();
  startup.version = core::kVersion;
  startup.buildDate = core::kBuildDate;
  startup.buildTime = core::kBuildTime;
  startup.configPath = options.configPath;
  startup.stateDir = options.stateDir;
  startup.logFilePath = options.logFilePath;
  startup.takeInstanceLock = [](const std::string& stateDir) {
    return platform::acquireInstanceLock(stateDir, "sentrel");
  };
  startup.takeFolderLock = [](const std::string& folder) { return platform::acquireFolderLock(folder); };
  startup.startSockets = [&network] { return network.startup(); };
  startup.stopSockets = [&network] { network.cleanup(); };
  startup.monitoringThreadMain = [&monitor] { return monitor::monitoringThreadMain(monitor); };
  // A log file that cannot be written is told on standard error, the journal's
  // stream under systemd.
  startup.fileReporter = &mirror;
  startup.logFileAdvice = "name another with --log-file, or run sentrel as a user who may write there";

  return core::runWatcherProcess(ui, startup);
}
