#pragma once

#include <string>
#include <string_view>

namespace songlib {

/// UTF-8 text with its capital letters taken as small ones, beyond A-Z too:
/// Latin (with its accented letters), Greek, Cyrillic, Armenian and the wide
/// Latin letters, so that "ÜNÏCODE" and "Ünïcode" fold to the same "ünïcode".
/// Final sigma folds as sigma. Bytes that are no UTF-8 stay as they are. This is
/// how songlib's queries compare tags and paths; the generator's match of a
/// song's path folds only A-Z, as the player's names do.
std::string foldedCase(std::string_view text);

/// true when text, folded, contains folded (a text already folded).
bool containsFolded(std::string_view text, const std::string& folded);

}  // namespace songlib
