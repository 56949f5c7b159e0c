#pragma once

#include <string>
#include <vector>

#include "songlib/cli_environment.h"

namespace songlib {

/// Whether the command line is songlib watch's, which runs until it is asked to
/// end: its caller then hands it env.stop.
bool isWatchCommand(const std::vector<std::string>& args);

/// Runs one songlib command line (the arguments after the program name).
/// Returns the exit code: 0 done, 1 failed, 2 wrong usage.
int runSonglibCommand(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace songlib
