#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/mix_strategy.h"

namespace songlib {

/// How close candidate is to seed by tags: a shared genre counts most, then a
/// shared artist, then a shared album, then nearness of year (within ten years).
/// Empty tags share nothing.
double tagScore(const TagProfile& seed, const TagProfile& candidate);

/// Fills in the title keys and folders of the profiles given.
using ProfileFiller = std::function<Status(const std::vector<TagProfile*>& profiles)>;

/// The tag mix around seed from pool (the seed's own entry in pool is ignored),
/// within the request's length: the seed first, then the candidates by falling
/// score, ties in an order fixed by the seed, under the variety rules (MixRules, with
/// the spacing that chooseSpacing() gives the best candidates). The title keys and
/// folders of the pool are read through fill, only for the best candidates.
Status tagMix(const TagProfile& seed, std::vector<TagProfile>& pool, const MixRequest& request,
              const ProfileFiller& fill, Mix* mix);

/// The same with the title keys and folders already in pool.
Mix tagMix(const TagProfile& seed, const std::vector<TagProfile>& pool, const MixRequest& request);

/// The mixer on tags, over the catalog's songs mixable by tags.
class TagMixer : public MixStrategy {
 public:
  Status makeMix(Catalog& catalog, const MixRequest& request, Mix* mix) override;
};

}  // namespace songlib
