#pragma once

#include <cstdint>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/mix_strategy.h"

namespace songlib {

/// How close candidate is to seed by tags: a shared genre counts most, then a
/// shared artist, then a shared album, then nearness of year (within ten years).
/// Empty tags share nothing.
double tagScore(const TagProfile& seed, const TagProfile& candidate);

/// The tag mix around seed from pool (the seed's own entry in pool is ignored):
/// the seed first, then the candidates by falling score, ties in an order fixed
/// by the seed, never one artist twice in a row, no song twice, at most size songs.
std::vector<std::int32_t> tagMix(const TagProfile& seed, const std::vector<TagProfile>& pool, int size);

/// The mixer on tags, over the catalog's mixable songs.
class TagMixer : public MixStrategy {
 public:
  Status makeMix(Catalog& catalog, const MixRequest& request, std::vector<MixChoice>* choices) override;
};

}  // namespace songlib
