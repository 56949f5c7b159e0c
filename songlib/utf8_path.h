#pragma once

#include <filesystem>
#include <string>

namespace songlib {

// The library keeps every path as UTF-8 text. std::filesystem reads and writes
// plain strings in the system's own narrow encoding, which on Windows is the ANSI
// code page and cannot name every file; these two convert explicitly.

/// The path named by UTF-8 text.
inline std::filesystem::path utf8Path(const std::string& text) { return std::filesystem::u8path(text); }

/// The UTF-8 text of a path, with the system's separators.
inline std::string utf8Text(const std::filesystem::path& path) { return path.u8string(); }

/// The UTF-8 text of a path with '/' between its parts, as the catalog stores
/// paths below a root on every system.
inline std::string utf8GenericText(const std::filesystem::path& path) { return path.generic_u8string(); }

/// The UTF-8 text of a file below a folder: folder, separator, relPath (whose
/// parts may be separated by '/'), all with the system's separators.
inline std::string utf8Join(const std::string& folder, const std::string& relPath) {
  return utf8Text((utf8Path(folder) / utf8Path(relPath)).make_preferred());
}

}  // namespace songlib
