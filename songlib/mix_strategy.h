#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "songlib/catalog.h"

namespace songlib {

/// What a mix is asked for: the seed song and the number of songs, seed included.
struct MixRequest {
  std::int32_t seedId = 0;
  int size = kDefaultMixSize;
};

/// One way of choosing the songs of a mix around a seed. The catalog's mixers
/// are implementations of this: the tag mixer now, mixers on audio features later.
class MixStrategy {
 public:
  virtual ~MixStrategy() = default;
  /// Fills songIds with the mix: the seed first, no song twice, at most
  /// request.size songs.
  virtual Status makeMix(Catalog& catalog, const MixRequest& request, std::vector<std::int32_t>* songIds) = 0;
};

/// The mixer kinds a caller may ask for; kLibraryDefault uses the catalog's own.
enum class MixerKind : std::int32_t { kLibraryDefault = 0, kTags = 1 };

/// The mixer of kind; null for a kind that does not exist.
std::unique_ptr<MixStrategy> createMixStrategy(MixerKind kind);

}  // namespace songlib
