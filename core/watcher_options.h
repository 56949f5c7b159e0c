#pragma once

#include <string>
#include <vector>

namespace core {

/// The watcher's command line. Empty places keep the copied-install layout:
/// everything beside the program.
struct WatcherOptions {
  std::string configPath;   ///< --config: the settings file; empty: sentrel.cfg beside the program
  std::string stateDir;     ///< --state-dir: log, lock, job and result files; empty: the program's folder
  std::string logFilePath;  ///< --log-file: empty: sentrel.log in the state folder
  bool foreground = false;  ///< --foreground: log lines also on a terminal's standard error
  bool help = false;
  bool version = false;
};

/// The usage text of --help.
extern const char kWatcherUsage[];

/// Reads the watcher's arguments (without the program's name). false, with
/// *error one line naming the option or argument, when the line is wrong.
bool readWatcherOptions(const std::vector<std::string>& args, WatcherOptions* options, std::string* error);

}  // namespace core
