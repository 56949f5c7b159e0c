/*
 * Decodes URL query text and Base64. parseQuery cuts a query into pairs and passes each name and
 * value through formDecode, which leaves malformed escapes as they stand. base64Decode is stricter
 * and refuses the whole text at the first character out of place.
 */
#include "tools/atsim/query.h"

#include <cstring>

#include "core/ascii.h"

namespace atsim {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int base64Value(char c) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // strchr would find the alphabet's own terminator for a NUL and give 64, so NUL is ruled out
  // first.
  const char* at = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
  return at == nullptr ? -1 : static_cast<int>(at - kAlphabet);
}

}  // namespace

std::string formDecode(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+') {
      text += ' ';
    } else if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
               hexValue(value[i + 2]) >= 0) {
      text += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
      i += 2;
    } else {
      text += value[i];
    }
  }
  return text;
}

std::map<std::string, std::string> parseQuery(const std::string& query) {
  std::map<std::string, std::string> parameters;
  std::size_t at = 0;
  // An empty query or a trailing "&" yields one last empty pair, which the name check below drops.
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(at, end - at);
    std::size_t equals = pair.find('=');
    // Decoding follows the split, so "%26" becomes an "&" inside a value and cannot start a new
    // pair.
    std::string name = core::asciiLowered(formDecode(pair.substr(0, equals)));
    std::string value = equals == std::string::npos ? "" : formDecode(pair.substr(equals + 1));
    if (!name.empty()) parameters.emplace(name, value);
    at = end + 1;
  }
  return parameters;
}

bool base64Decode(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    int values[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text[at + i];
      bool last = at + 4 == text.size();
      // "=" may fill only the last place, or the last two, of the final group.
      if (c == '=' && last && i >= 2 && (i == 3 || text[at + 3] == '=')) {
        values[i] = 0;
        ++padding;
      } else if ((values[i] = base64Value(c)) < 0 || padding > 0) {
        // Groups decoded before the bad one remain in bytes.
        return false;
      }
    }
    // "Zm8=" has the values 25, 38, 60 and 0, giving 0x666F00; with one "=" only 0x66 and 0x6F,
    // "fo", are written.
    std::uint32_t group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    *bytes += static_cast<char>(group >> 16);
    if (padding < 2) *bytes += static_cast<char>((group >> 8) & 255);
    if (padding < 1) *bytes += static_cast<char>(group & 255);
  }
  return true;
}

}  // namespace atsim
