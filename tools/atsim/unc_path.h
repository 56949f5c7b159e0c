#pragma once

#include <string>
#include <vector>

namespace atsim {

// The player's own paths are UNC paths with backslashes: \\HOST\SHARE\folder\file.

/// path with "/" as "\", "." components dropped and ".." taken back; the leading
/// "\\" of a UNC path is kept.
std::string normalizeUnc(const std::string& path);

/// The components of a UNC path after its leading "\\": HOST, SHARE, folders, file.
std::vector<std::string> uncComponents(const std::string& unc);

/// Everything before the last "\" (the folder holding the file), or "" if none.
std::string uncFolder(const std::string& path);

/// The part after the last "\", or the whole path when it has none.
std::string uncBaseName(const std::string& path);

/// true when name ends with extension (".m3u"), ASCII case ignored.
bool hasExtension(const std::string& name, const std::string& extension);

}  // namespace atsim
