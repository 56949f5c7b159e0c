#pragma once

#include <string>
#include <vector>

#include "songlib/catalog.h"

namespace songlib {

/// The local files that a player's match name (its path below the share, such as
/// Rock\Song.mp3, with backslashes) may be, one for each root whose UNC prefix
/// names a share and whose folder below the share begins the match name, in root
/// order; whether the files exist is not asked. A match name with an empty part,
/// a "." or ".." part, or a character that no Windows file name holds (':', '/',
/// a control character) gives none, so that no text from the player can name a
/// file outside the roots.
std::vector<std::string> seedFilesOf(const std::vector<Root>& roots, const std::string& matchName);

}  // namespace songlib
