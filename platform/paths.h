#pragma once

namespace platform {

/// The separator of local paths: '/' on POSIX, '\\' on Windows. The player's own
/// paths (SourceID, queued files, playlist entries) always use '\\'.
extern const char kPathSeparator;

/// Every character that separates the parts of a local path: "/" on POSIX; on
/// Windows "\\/", since Windows takes a '/' for a '\\'.
extern const char kPathSeparators[];

/// true when c separates the parts of a local path.
bool isPathSeparator(char c);

/// How a line of a text file ends: "\n" on POSIX; "\r\n" on Windows, where a
/// text file stores each line feed as a carriage return and a line feed.
extern const char kTextLineEnd[];

}  // namespace platform
