#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <unordered_map>
#include <vector>

#include "songlib/analysis/feature_space.h"
#include "songlib/catalog.h"
#include "songlib/mix_space.h"
#include "songlib/mix_strategy.h"

namespace songlib {

/// The ways in which the feature mixer shapes a mix beyond taking the songs nearest
/// to the seed, each of which can be left out (the mixer bench measures what each
/// costs and gains). The defaults are the mixer's own.
struct FeatureMixTuning {
  /// How much each next song weighs its distance to the song before it against its
  /// distance to the seed (0: the seed alone counts).
  double flowWeight = 0.2;
  /// neighbourRelative()'s factor: a song amid many others comes into fewer mixes
  /// (0: not at all).
  double neighbourRank = 0;
  /// Distances relative to how crowded the places of both songs are.
  bool crowding = false;
  /// A shared genre or artist brings a song a little nearer (tagBonusFactor()).
  bool tagBonus = true;
  /// Artists and albums spaced out in the mix (chooseSpacing()); without it only
  /// the same song and other versions of it are kept out.
  bool spacing = true;
  /// Where the songs nearest the seed stand apart from the rest (their distances
  /// jump by more than a twentieth before the mix is full), those come first,
  /// nearest first, before the flow spreads the mix (seedNeighbourhood()).
  bool neighbourhoodFirst = false;
};

/// How many of the songs nearest the seed, at these distances from it (nearest
/// first), form its neighbourhood: those before the largest jump from one distance to
/// the next among the first slots + 1, where that jump is by more than a twentieth;
/// 0 where none is.
std::size_t seedNeighbourhood(const std::vector<double>& distances, std::size_t slots);

/// Fills in the tag fields of the songs given (ids and features are set).
using TagFiller = std::function<Status(const std::vector<FeatureSong*>& songs)>;

/// What the distance between two songs is multiplied by for the tags they share:
/// a little under 1 for a shared genre or artist, 1 for none.
double tagBonusFactor(const FeatureSong& a, const FeatureSong& b);

/// A crowding-relative distance from a song to a candidate, counted the farther the
/// more of the candidate's neighbours lie nearer to it: times 1 + rank * their share.
/// neighbours: the crowding-relative distances from the candidate to the songs of
/// its neighbourhood, in any order. A song amid many others is near to one of them only
/// as far as that one is among its own nearest, so that it does not come into the
/// mix of every song around it.
double neighbourRelative(double relative, const std::vector<float>& neighbours,
                         double rank = FeatureMixTuning().neighbourRank);

/// How much a song of a recent mix is held back: 1 for a song of the latest mix,
/// falling evenly to 0 for one mixed kMixHistorySize songs ago. recent: the
/// history, the most recently mixed first; a song in it twice counts its latest.
std::unordered_map<std::int32_t, double> historyWeights(const std::vector<std::int32_t>& recent);

/// The feature mix of request.seedId among songs (sorted by id; the seed must be
/// one of them, otherwise the mix is empty). Distances are those between the songs'
/// places in space (placeOf() of their features z-scored by statistics), relative to how crowded the places
/// of both songs are and to the candidate's neighbours (neighbourRelative()), a
/// little shorter for a shared genre or artist. The seed comes first; each next
/// song is the one nearest to both the seed and the song before it, under the
/// variety rules (MixRules, with the spacing that spacingFor() gives the songs
/// nearest the seed). A song of a recent mix
/// counts as lying farther from the seed, by its history weight, but never farther
/// than the songs a mix of this length reaches: the history varies a mix within the
/// seed's neighbourhood and never sends it out. The same inputs always give the
/// same mix.
///
/// The songs' tags are read through fillTags, only for the seed and the songs
/// nearest to it in sound: the bonus orders those among themselves.
Status featureMix(std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
                  const MixSpace& space, const std::vector<std::int32_t>& recent,
                  const MixRequest& request, const TagFiller& fillTags, Mix* mix,
                  const FeatureMixTuning& tuning = FeatureMixTuning());

/// The same with the tags already in songs.
Mix featureMix(const std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
               const MixSpace& space, const std::vector<std::int32_t>& recent,
               const MixRequest& request, const FeatureMixTuning& tuning = FeatureMixTuning());

/// The mixer on audio features over the catalog's analysed songs, in space (the
/// mixer's own unless given), with the catalog's statistics (computed from the songs
/// when none are stored) and mix history. A seed without features is mixed by the
/// tag mixer.
class FeatureMixer : public MixStrategy {
 public:
  explicit FeatureMixer(MixSpace space = defaultMixSpace()) : space_(std::move(space)) {}
  Status makeMix(Catalog& catalog, const MixRequest& request, Mix* mix) override;

 private:
  MixSpace space_;
};

}  // namespace songlib
