#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Reads text as a dotted IPv4 address, four decimal numbers of 0 to 255 without
/// leading zeros joined by dots ("192.168.1.20"), into *address in network byte
/// order; false, with *address untouched, for any other text.
bool parseDottedAddress(const std::string& text, std::uint32_t* address);

}  // namespace platform
