#pragma once

namespace platform {

/// The separator of local paths: '/' on POSIX, '\\' on Windows. The player's own
/// paths (SourceID, queued files, playlist entries) always use '\\'.
extern const char kPathSeparator;

}  // namespace platform
