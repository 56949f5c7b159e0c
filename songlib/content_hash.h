#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songlib {

// A music file's content hash knows the file again under another name: a 64-bit
// hash of its size and of a few bytes at its start, its middle and its end (the
// whole file when it is small), so that it costs a few reads whatever the song's
// length. The same bytes give the same hash on every system; it is never 0 (the
// catalog's "not known").

/// Bytes read at each of the three places a file is sampled: a block that the
/// tag reader's stream reads with one call of the system.
constexpr std::int64_t kContentSampleBytes = 1024;

/// One stretch of a file that the hash covers.
struct SamplePlace {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};

/// Where a file of size bytes is sampled, in file order.
std::vector<SamplePlace> contentSamplePlaces(std::int64_t size);

/// The content hash of a file of size bytes whose sampled stretches, one after
/// another, are samples.
std::uint64_t hashSamples(std::int64_t size, const std::string& samples);

}  // namespace songlib
