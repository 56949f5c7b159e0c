/*
 * Cuts an Ogg stream into pages, and pages into packets, by the length tables in the page headers.
 * withRepeatedHeaders packs the packets of the leading pages with granule 0 into one new page,
 * inserts it after them and seals the whole stream anew. headersOnly copies its pages unchanged,
 * with the numbers and checksums they had.
 */
#include "testing/ogg_pages.h"

#include <cstdint>
#include <vector>

namespace testing_support::ogg_pages {
namespace {

/// The pages of an Ogg stream.
std::vector<std::string> oggPages(const std::string& data) {
  std::vector<std::string> pages;
  for (std::size_t at = 0; at + 27 <= data.size() && data.compare(at, 4, "OggS") == 0;) {
    const std::size_t segments = static_cast<unsigned char>(data[at + 26]);
    std::size_t size = 27 + segments;
    // A page with two table entries, 255 and 10, is 27 + 2 + 265 = 294 bytes long.
    for (std::size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(data[at + 27 + i]);
    pages.push_back(data.substr(at, size));
    at += size;
  }
  return pages;
}

/// The packets of one page, where none runs on to the next.
std::vector<std::string> oggPackets(const std::string& page) {
  const std::size_t segments = static_cast<unsigned char>(page[26]);
  std::vector<std::string> packets;
  std::size_t at = 27 + segments, length = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::size_t lace = static_cast<unsigned char>(page[27 + i]);
    length += lace;
    // An entry of 255 means the packet goes on: 255, 255, 10 is one packet of 520 bytes.
    if (lace < 255) {
      packets.push_back(page.substr(at, length));
      at += length;
      length = 0;
    }
  }
  return packets;
}

std::uint64_t granuleOf(const std::string& page) {
  std::uint64_t granule = 0;
  for (int i = 7; i >= 0; --i) granule = granule << 8 | static_cast<unsigned char>(page[6 + i]);
  return granule;
}

/// Puts the page's sequence number and its checksum (CRC-32, polynomial 04c11db7,
/// over the page with the checksum's place zero) in place.
void sealPage(std::string& page, std::uint32_t sequence) {
  for (int i = 0; i < 4; ++i) page[18 + i] = static_cast<char>(sequence >> (8 * i));
  for (int i = 0; i < 4; ++i) page[22 + i] = 0;
  std::uint32_t crc = 0;
  for (char c : page) {
    crc ^= std::uint32_t(static_cast<unsigned char>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<char>(crc >> (8 * i));
}

}  // namespace

std::string withRepeatedHeaders(const std::string& ogg) {
  std::vector<std::string> pages = oggPages(ogg);
  std::size_t audio = 0;
  while (audio < pages.size() && granuleOf(pages[audio]) == 0) ++audio;
  std::string lacing, body;
  for (std::size_t p = 0; p < audio; ++p) {
    for (const std::string& packet : oggPackets(pages[p])) {
      // A packet of 510 bytes becomes 255, 255, 0: the closing entry is written even when it is 0,
      // or the packet would run on into the next.
      lacing.append(packet.size() / 255, static_cast<char>(255));
      lacing += static_cast<char>(packet.size() % 255);
      body += packet;
    }
  }
  // These bytes bring along the first page's granule and stream serial number; sealPage overwrites
  // the sequence number.
  std::string headers = pages.front().substr(0, 26);
  headers[5] = 0;  // not the first page of the stream
  headers += static_cast<char>(lacing.size());
  headers += lacing + body;
  pages.insert(pages.begin() + static_cast<long>(audio), headers);
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // The inserted page shifts those after it by one, and the checksum covers the number, so both
    // are written again.
    sealPage(pages[p], static_cast<std::uint32_t>(p));
    out += pages[p];
  }
  return out;
}

std::string headersOnly(const std::string& ogg) {
  std::string headers;
  for (const std::string& page : oggPages(ogg)) {
    if (granuleOf(page) == 0) headers += page;
  }
  return headers;
}

}  // namespace testing_support::ogg_pages
