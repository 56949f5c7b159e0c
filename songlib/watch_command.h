#pragma once

#include <string>

#include "songlib/cli_environment.h"

namespace songlib {

/// How songlib watch runs.
struct WatchCommand {
  std::string catalogPath;
  bool idlePriority = true;  ///< false: --priority=normal
  std::string logPath;       ///< --log FILE: lines appended there, with their time; empty: standard output
};

/// songlib watch: follows the catalog's roots until env.stop is set (or the
/// process ends). Returns the exit code.
int runWatchCommand(const WatchCommand& command, const CliEnvironment& env);

/// songlib status: whether a watch follows the catalog, what it does, and the
/// catalog's figures; as one JSON object with json. Returns the exit code.
int runStatusCommand(const std::string& catalogPath, bool json, const CliEnvironment& env);

}  // namespace songlib
