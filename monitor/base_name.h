#pragma once

#include <string_view>

#include "platform/paths.h"

namespace monitor {

/// The part of path after its last '\\' or local path separator, or the whole
/// path when it has neither. Serves local paths and the player's backslash paths
/// alike. The result views the same text as path.
inline std::string_view baseName(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '\\' || platform::isPathSeparator(c)) return path.substr(i);
  }
  return path;
}

}  // namespace monitor
