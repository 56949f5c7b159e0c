/*
 * Settles where the settings file, state folder and log lie in two layers: defaults chosen by the
 * program's folder, then the named places laid over them one by one.
 */
#include "core/watcher_places.h"

#include "core/settings.h"
#include "core/settings_defaults.h"
#include "core/watcher.h"

namespace core {
namespace {

const char kLogFileName[] = "sentrel.log";

}  // namespace

WatcherPlaces packagedPlaces() { return {kPackagedConfigPath, kPackagedStateDir, kPackagedLogFilePath}; }

std::string packagedProgramDir() { return kPackagedProgramDir; }

WatcherPlaces watcherPlaces(const std::string& programDir, const WatcherPlaces& named) {
  // The match is exact, so /usr/bin/x/ counts as a copy. Without the empty check, a program
  // started without a folder would match a system that has no package.
  bool packaged = !packagedProgramDir().empty() && programDir == packagedProgramDir();
  WatcherPlaces places = packaged ? packagedPlaces()
                                  : WatcherPlaces{programDir + kSettingsFileName, programDir,
                                                  programDir + kLogFileName};
  if (!named.configPath.empty()) places.configPath = named.configPath;
  if (!named.stateDir.empty()) places.stateDir = withTrailingSeparator(named.stateDir);
  // A log not named lies in the state folder that was named.
  if (!named.logFilePath.empty()) {
    places.logFilePath = named.logFilePath;
  } else if (!named.stateDir.empty()) {
    // places.stateDir has its separator by now: /tmp/state gives /tmp/state/sentrel.log.
    places.logFilePath = places.stateDir + kLogFileName;
  }
  return places;
}

}  // namespace core
