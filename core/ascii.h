#pragma once

#include <string>
#include <string_view>

namespace core {

/// The letter c with A-Z taken as a-z; every other byte unchanged.
inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// true when a and b are equal byte for byte once A-Z are taken as a-z. No other
/// folding is done: this is how paths, file names, keys and hosts are compared.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

/// text with A-Z taken as a-z.
std::string asciiLowered(std::string_view text);

}  // namespace core
