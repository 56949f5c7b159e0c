#include "songlib/text_fold.h"

namespace songlib {
namespace {

// A run of code points whose capitals are at every other place (a capital, then
// its small letter), from first to last; first is a capital.
struct AlternatingRun {
  char32_t first, last;
};

const AlternatingRun kAlternating[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x01CD, 0x01DC}, {0x01DE, 0x01EF}, {0x01F8, 0x021F}, {0x0222, 0x0233}, {0x03D8, 0x03EF},
    {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F}, {0x1E00, 0x1E95},
    {0x1EA0, 0x1EFF},
};

// A range of capitals whose small letters are at a fixed distance.
struct ShiftedRange {
  char32_t first, last;
  char32_t by;
};

const ShiftedRange kShifted[] = {
    {0x0041, 0x005A, 0x20},  {0x00C0, 0x00D6, 0x20},  {0x00D8, 0x00DE, 0x20}, {0x0388, 0x038A, 0x25},
    {0x038E, 0x038F, 0x3F},  {0x0391, 0x03A1, 0x20},  {0x03A3, 0x03AB, 0x20}, {0x0400, 0x040F, 0x50},
    {0x0410, 0x042F, 0x20},  {0x0531, 0x0556, 0x30},  {0xFF21, 0xFF3A, 0x20},
};

char32_t smallLetter(char32_t c) {
  for (const ShiftedRange& range : kShifted) {
    if (c >= range.first && c <= range.last) return c + range.by;
  }
  for (const AlternatingRun& run : kAlternating) {
    if (c >= run.first && c <= run.last) return ((c - run.first) % 2 == 0) ? c + 1 : c;
  }
  switch (c) {
    case 0x0130: return 'i';     // I with dot above
    case 0x0178: return 0x00FF;  // Y with diaeresis
    case 0x01C4: case 0x01C5: return 0x01C6;  // DZ with caron, capital and title
    case 0x01C7: case 0x01C8: return 0x01C9;  // LJ
    case 0x01CA: case 0x01CB: return 0x01CC;  // NJ
    case 0x01F1: case 0x01F2: return 0x01F3;  // DZ
    case 0x0386: return 0x03AC;  // Greek Alpha with tonos
    case 0x038C: return 0x03CC;  // Greek Omicron with tonos
    case 0x03C2: return 0x03C3;  // final sigma
    case 0x04C0: return 0x04CF;  // Cyrillic palochka
    case 0x1E9E: return 0x00DF;  // capital sharp s
  }
  return c;
}

// The code point that begins at text[at] and its length in bytes; length 0
// when the bytes there are no UTF-8.
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t* length) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  *length = 0;
  if (size == 0 || at + size > text.size()) return 0;
  char32_t c = size == 1 ? lead : lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next >> 6) != 0x2) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  *length = size;
  return c;
}

void appendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string foldedCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    char32_t c = decodeAt(text, at, &length);
    if (length == 0) {
      folded.push_back(text[at++]);
      continue;
    }
    appendUtf8(smallLetter(c), &folded);
    at += length;
  }
  return folded;
}

bool containsFolded(std::string_view text, const std::string& folded) {
  return foldedCase(text).find(folded) != std::string::npos;
}

}  // namespace songlib
