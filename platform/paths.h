#pragma once

namespace platform {

/// The separator of local paths: '/' on POSIX, '\\' on Windows. The player's own
/// paths (SourceID, queued files, playlist entries) always use '\\'.
extern const char kPathSeparator;

/// Defaults of the settings that name local places.
extern const char kDefaultBaseMonitorDir[];
extern const char kDefaultPlaylistOutputFilename[];
extern const char kDefaultPlaylistGeneratorFilename[];

}  // namespace platform
