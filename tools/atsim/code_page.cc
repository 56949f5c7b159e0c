#include "tools/atsim/code_page.h"

#include <iconv.h>  // iconv_open(), iconv()

#include <cerrno>

namespace atsim {
namespace {

bool isUtf8(const std::string& name) { return name == "UTF-8" || name == "utf-8" || name == "UTF8"; }

// text from one character set into another, each character that cannot be taken
// across replaced by '?'.
std::string convert(const std::string& text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    char* at = buffer;
    std::size_t room = sizeof buffer;
    std::size_t done = iconv(converter, &in, &left, &at, &room);
    out.append(buffer, static_cast<std::size_t>(at - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A character with no place in the target, or a byte that is none: '?'
      // for it, and on past its first byte (past the whole of a UTF-8 one).
      out += '?';
      std::size_t skip = 1;
      if (std::string(from) == "UTF-8") {
        while (skip < left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
      }
      in += skip;
      left -= skip;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

bool CodePage::set(const std::string& name) {
  if (isUtf8(name)) {
    name_ = "UTF-8";
    return true;
  }
  iconv_t converter = iconv_open(name.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  name_ = name;
  return true;
}

std::string CodePage::fromUtf8(const std::string& utf8) const {
  return isUtf8(name_) ? utf8 : convert(utf8, name_.c_str(), "UTF-8");
}

std::string CodePage::toUtf8(const std::string& text) const {
  return isUtf8(name_) ? text : convert(text, "UTF-8", name_.c_str());
}

}  // namespace atsim
