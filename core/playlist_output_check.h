#pragma once

#include <string>

#include "core/context.h"

namespace core {

/// Checks, with the settings just read, that the generator will be able to write
/// its playlist where the players find it, and logs a warning with what to set
/// for each thing that is wrong: the folder of PlaylistOutputFilename does not
/// exist, the playlist cannot be written there (tried by opening it to append
/// nothing; a file made by the try is removed again), the playlist does not lie
/// below BaseMonitorDir (the players read it from their share of that folder),
/// or its file name is not PlaylistOutputBaseFilename, the name the players are
/// told to queue. Logs nothing when all is well. Before the monitoring thread
/// starts, or on it at a reload.
void checkPlaylistOutput(WatcherContext& ctx);

/// true when path lies below folder: folder, a separator, then more; the letters
/// A-Z compared without regard to case, and on Windows '/' taken for '\\'.
bool isBelowFolder(const std::string& path, const std::string& folder);

}  // namespace core
