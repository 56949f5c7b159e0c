#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "songlib/analysis/feature_space.h"
#include "songlib/catalog.h"
#include "songlib/mix_strategy.h"

namespace songlib {

/// An artist plays at most once in any this many songs in a row of a mix.
constexpr int kArtistWindow = 3;
/// At most this many songs of one album in a mix.
constexpr int kAlbumCap = 2;

/// Fills in the tag fields of the songs given (ids and features are set).
using TagFiller = std::function<Status(const std::vector<FeatureSong*>& songs)>;

/// What the distance between two songs is multiplied by for the tags they share:
/// a little under 1 for a shared genre or artist, 1 for none.
double tagBonusFactor(const FeatureSong& a, const FeatureSong& b);

/// The feature mix of request.seedId among songs (sorted by id; the seed must be
/// one of them, otherwise the mix is empty). Distances are weighted Euclidean
/// distances of z-scored features (statistics), a little shorter for a shared genre
/// or artist. The seed comes first; each next song is the one nearest to both the
/// seed and the song before it, under the rules: no song twice (nor the same title
/// by the same artist), no artist twice within kArtistWindow songs, at most
/// kAlbumCap songs of an album; songs of recent mixes (recent) come only after the
/// others near enough. The same inputs always give the same mix.
///
/// The songs' tags are read through fillTags, only for the seed and the songs
/// nearest to it in sound: the bonus orders those among themselves.
Status featureMix(std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
                  const analysis::FeatureValues& weights, const std::vector<std::int32_t>& recent,
                  const MixRequest& request, const TagFiller& fillTags, std::vector<MixChoice>* mix);

/// The same with the tags already in songs.
std::vector<MixChoice> featureMix(const std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
                                  const analysis::FeatureValues& weights, const std::vector<std::int32_t>& recent,
                                  const MixRequest& request);

/// The mixer on audio features over the catalog's analysed songs, with the
/// catalog's statistics (computed from the songs when none are stored) and mix
/// history. A seed without features is mixed by the tag mixer.
class FeatureMixer : public MixStrategy {
 public:
  Status makeMix(Catalog& catalog, const MixRequest& request, std::vector<MixChoice>* choices) override;
};

}  // namespace songlib
