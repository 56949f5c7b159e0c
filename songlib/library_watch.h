#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "songlib/status.h"
#include "songlib/watch_settings.h"

namespace platform {
class Clock;
class FolderWatch;
class ProcessRunner;
class StopEvent;
}  // namespace platform

namespace songlib {

class TagReader;

/// What the library watch works with.
struct WatchServices {
  platform::FolderWatch& folders;
  platform::Clock& clock;
  platform::StopEvent& stop;  ///< set to end the watch
  TagReader& reader;
  /// Starts the analysis program.
  platform::ProcessRunner& processes;
  /// Told each line of the watch's log; called from the watch's threads, one
  /// call at a time.
  std::function<void(const std::string&)> log;
  std::int64_t processId = 0;  ///< for the state written beside the catalog
  /// The songlib program, which analyses the new songs in a process of its own.
  std::string analysisProgram;
  bool idlePriority = false;  ///< the analysis program runs at idle priority too
};

/// Keeps the catalog at catalogPath following its roots until services.stop is
/// set: scans every root at once (to catch what changed while no watch ran),
/// then follows each root's changes, reading a changed place once it has been
/// quiet for the quiet time (a copy in progress is read when it is done), and
/// has the analysis program analyse the new songs with the setting's workers.
/// Roots the system cannot follow are scanned every few minutes instead (the
/// log says so), as are roots added later, once they appear. Everything is
/// written in short transactions as it is done, so that the generator reads the
/// catalog throughout and a watch ended at any point loses nothing it stored.
/// Fails only when the catalog cannot be opened; later failures are logged and
/// tried again.
Status watchLibrary(const std::string& catalogPath, WatchServices& services);

}  // namespace songlib
