#include "platform/dotted_address.h"

#include <cstring>

namespace platform {

bool parseDottedAddress(const std::string& text, std::uint32_t* address) {
  unsigned char bytes[4];
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && (at >= text.size() || text[at++] != '.')) return false;
    unsigned value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
      ++digits;
    }
    // A leading zero is left to the system, which may read the part as octal.
    const bool leadingZero = digits > 1 && text[at - digits] == '0';
    if (digits == 0 || digits > 3 || value > 255 || leadingZero) return false;
    bytes[part] = static_cast<unsigned char>(value);
  }
  if (at != text.size()) return false;
  std::memcpy(address, bytes, sizeof bytes);
  return true;
}

}  // namespace platform
