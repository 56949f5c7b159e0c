#pragma once

#include <array>
#include <string>
#include <vector>

#include "songlib/analysis/feature_space.h"

namespace songlib {

/// Where the feature mixer places a song to measure how near two songs are: its
/// z-scored features, each times the square root of its weight, then whitened by the
/// spread of songs within one album or soundtrack (so that what varies from song to
/// song of one work counts little and what one work's songs share counts much), then
/// scaled to unit length (so that two songs are near when their features lean the
/// same way, however far from the library's middle). Distances between places are
/// plain Euclidean ones.
struct MixSpace {
  analysis::FeatureValues weights{};
  /// The whitening: the inverse of the lower Cholesky factor of the within-work
  /// covariance of the weighted z-scores, row by row, kWhiteningSize values (row i
  /// holds its i + 1 values up to the diagonal); empty for none.
  std::vector<double> whitening;
  bool unitLength = false;
};

constexpr std::size_t kWhiteningSize = analysis::kFeatureCount * (analysis::kFeatureCount + 1) / 2;

/// The space of the given weights alone: weighted Euclidean distances of z-scores.
MixSpace weightedSpace(const analysis::FeatureValues& weights);

/// The weights of the mixer's space: 1, but 0 for the tempo, which left out
/// brings the songs of one soundtrack nearer on music the space was not fitted on
/// (bench/mixer/mix_purity_bench.cc, one package left out) and leaves the tempo
/// steps within a mix as they were.
analysis::FeatureValues mixWeights();

/// The space the mixer uses: whitened as fitted on labelled music (game and
/// game-music soundtracks, labelled by package) by bench/mixer/mix_weight_fit.cc
/// --whitening, the weights of mixWeights(), unit length.
MixSpace defaultMixSpace();

/// The place of a song of z-scores z in space. A z-score the song lacks (NaN, see
/// analysis::zScore()) counts as 0, the library's middle.
analysis::FeatureValues placeOf(const analysis::FeatureValues& z, const MixSpace& space);

/// placeOf() of the z-scores of songs of one library, made fast for many songs: the
/// z-scoring, the weights and the whitening folded into one matrix of floats.
class Placer {
 public:
  Placer(const MixSpace& space, const analysis::LibraryStatistics& statistics);
  /// The place of a song of these features.
  analysis::FeatureValues place(const analysis::FeatureVector& features) const;

 private:
  static constexpr std::size_t kWidth = 64;  // a column, padded for vector instructions
  static constexpr std::size_t kBlock = 8;   // rows summed at once (kWidth is a multiple)
  std::vector<float> columns_;               // kFeatureCount columns of kWidth
  analysis::FeatureValues mean_;             // of each feature over the library
  bool unitLength_ = false;
};

/// Distance between two places: plain Euclidean.
double placeDistance(const analysis::FeatureValues& a, const analysis::FeatureValues& b);

/// The whitening of songs of z-scores z and works (albums, soundtracks) work, one a
/// song, for a space of these weights: the within-work covariance of the weighted
/// z-scores (a feature of weight 0 left out), its diagonal mixed with
/// shrink of the mean variance (0 to 1; more for fewer songs), then inverted as
/// MixSpace::whitening says. Works of one song tell nothing and are left out. Empty
/// when no work has two songs.
std::vector<double> fitWhitening(const std::vector<analysis::FeatureValues>& z, const std::vector<std::string>& work,
                                 const analysis::FeatureValues& weights, double shrink);

/// The shrink that defaultMixSpace() was fitted with and the bench fits with.
constexpr double kWhiteningShrink = 0.1;

}  // namespace songlib
