#pragma once

#include <string>

namespace core {

/// Where the watcher keeps its files: its settings file, its state folder (the
/// lock, job and result files) and its log.
struct WatcherPlaces {
  std::string configPath;
  std::string stateDir;  ///< ends with the separator
  std::string logFilePath;
};

/// The places of the package's watcher, as the package makes them
/// (/etc/sentrel/sentrel.cfg, /var/lib/sentrel/, /var/log/sentrel/sentrel.log);
/// every field empty on a system whose programs are not packaged (Windows).
WatcherPlaces packagedPlaces();

/// The folder, ending with the separator, where the package installs the
/// watcher (/usr/bin/); empty where there is no package.
std::string packagedProgramDir();

/// The places of the watcher whose executable is in programDir (ending with its
/// separator): each one named on its command line (not empty in named), else
/// the packaged place for the program the package installed, else beside the
/// program (sentrel.cfg, the folder itself, sentrel.log), as a copied install
/// keeps them.
WatcherPlaces watcherPlaces(const std::string& programDir, const WatcherPlaces& named);

}  // namespace core
