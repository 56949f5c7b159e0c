#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Ends the run with a finding when a property does not hold: libFuzzer then
/// keeps the input that broke it.
inline void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}

/// true when text holds a byte below 0x20 or DEL: such a byte would end or forge a
/// line of a file, a request or the log.
inline bool holdsControlCharacter(std::string_view text) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

inline bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

/// Checks that no line of a log holds a control character.
inline void checkLogLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) check(!holdsControlCharacter(line), "no log line holds a control character");
}

}  // namespace fuzz
