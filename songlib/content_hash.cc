#include "songlib/content_hash.h"

#include <cstring>

namespace songlib {
namespace {

constexpr std::uint64_t kMultiplier1 = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t kMultiplier2 = 0xbf58476d1ce4e5b9ull;

std::uint64_t rotated(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// The final mix, so that every input bit reaches every output bit.
std::uint64_t mixed(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdull;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ull;
  return value ^ (value >> 33);
}

// The little-endian 64-bit word of the count (at most 8) bytes at bytes.
std::uint64_t wordAt(const unsigned char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

// The same for 8 bytes, in one load: every system songlib runs on is
// little-endian, as the hash's words are.
std::uint64_t wholeWordAt(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

std::uint64_t hashSamples(std::int64_t size, const std::string& samples) {
  std::uint64_t hash = mixed(static_cast<std::uint64_t>(size) ^ kMultiplier2);
  const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
  const std::size_t count = samples.size();
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) hash = rotated(hash ^ (wholeWordAt(bytes + at) * kMultiplier1), 29) * kMultiplier2;
  hash = rotated(hash ^ (wordAt(bytes + at, count - at) * kMultiplier1), 29) * kMultiplier2;
  hash = mixed(hash ^ count);
  return hash == 0 ? 1 : hash;
}

std::vector<SamplePlace> contentSamplePlaces(std::int64_t size) {
  if (size <= 3 * kContentSampleBytes) return {{0, size}};
  return {{0, kContentSampleBytes},
          {size / 2 - kContentSampleBytes / 2, kContentSampleBytes},
          {size - kContentSampleBytes, kContentSampleBytes}};
}

}  // namespace songlib
