/*
 * Searches for feature weights under which songs of one style lie close together. styleShares
 * scores a set of weights by how often a seed's nearest songs, and the songs featureMix picks for
 * it, share its style. fitWeights changes one group of features at a time and keeps a change only
 * when that score rises. The groups come from featureGroups, and partOf splits a library by style
 * into songs of that style or all the others.
 */
#include "bench/mixer/weight_fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "songlib/feature_mixer.h"

namespace bench {
namespace {

namespace analysis = songlib::analysis;
using analysis::FeatureValues;

constexpr std::size_t kNeighbours = 10;
constexpr int kPasses = 3;
// Factors on a group's present weight; 0 tries the mixer without the group.
const double kSteps[] = {0.5, 2.0, 0.0};
// The weight tried for a group that stands at 0, which no factor could bring back.
constexpr double kRevival = 0.25;

// Same-style counts per style of the seed.
struct Tally {
  std::map<std::string, std::pair<double, double>> byStyle;  // same, all
  void add(const std::string& style, bool same) {
    byStyle[style].first += same ? 1 : 0;
    byStyle[style].second += 1;
  }
  // The mean of the styles' own shares, so that a large style does not outweigh a small one: 90 of
  // 100 and 1 of 10 give (0.9 + 0.1) / 2 = 0.5, not 91 / 110.
  double mean() const {
    double sum = 0;
    for (const auto& [style, counts] : byStyle) sum += counts.second > 0 ? counts.first / counts.second : 0;
    return byStyle.empty() ? 0 : sum / static_cast<double>(byStyle.size());
  }
};

// Each song's crowding (its distance to its 5th nearest) and the crowding-relative
// distances of all pairs, as the mixer counts them.
std::vector<std::vector<double>> relativeDistances(const std::vector<FeatureValues>& z, const FeatureValues& weights) {
  const std::size_t n = z.size();
  std::vector<std::vector<double>> d(n, std::vector<double>(n, 0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) d[i][j] = d[j][i] = analysis::distance(z[i], z[j], weights);
  }
  // A lone song has no neighbours and keeps a crowding of 1.
  std::vector<double> crowd(n, 1);
  for (std::size_t i = 0; i < n && n > 1; ++i) {
    std::vector<double> row;
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i) row.push_back(d[i][j]);
    }
    // The 5th nearest is at index 4; with fewer than five others the farthest is taken. The loop's
    // n > 1 keeps the row from being empty, where the subtraction would wrap around.
    std::size_t k = std::min<std::size_t>(5, row.size()) - 1;
    std::nth_element(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(k), row.end());
    // The floor avoids a division by zero when a song has five identical neighbours.
    crowd[i] = std::max(row[k], 1e-6);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by the geometric mean of both crowdings keeps the matrix symmetric: a distance of 2
    // between crowdings of 1 and 4 becomes 2 / 2 = 1.
    for (std::size_t j = 0; j < n; ++j) d[i][j] /= std::sqrt(crowd[i] * crowd[j]);
  }
  return d;
}

}  // namespace

// With keep true the part holds only the songs of the style, with keep false all the others. songs
// and styles stay parallel and in the library's order.
LabelledLibrary partOf(const LabelledLibrary& library, const std::string& style, bool keep) {
  LabelledLibrary part;
  for (std::size_t i = 0; i < library.songs.size(); ++i) {
    if ((library.styles[i] == style) == keep) {
      part.songs.push_back(library.songs[i]);
      part.styles.push_back(library.styles[i]);
    }
  }
  return part;
}

std::vector<FeatureGroup> featureGroups() {
  static const std::set<std::string> kPitches = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};
  std::vector<FeatureGroup> groups;
  for (std::size_t i = 0; i < analysis::kFeatureCount; ++i) {
    std::string name = analysis::featureName(i);
    std::size_t cut = name.rfind('_');
    std::string tail = cut == std::string::npos ? "" : name.substr(cut + 1);
    // A feature belongs to a group when its name ends in an underscore and a number or a pitch
    // name; the rest before that underscore is the group's key.
    bool member = !tail.empty() && (std::all_of(tail.begin(), tail.end(), ::isdigit) || kPitches.count(tail));
    // Kept as a group of its own, so that its weight is fitted apart from the other coefficients.
    if (name == "mfcc_mean_0") member = false;
    std::string key = member ? name.substr(0, cut) : name;
    // Only the latest group is compared, so a group is always one unbroken run of indices, which
    // is what withGroup relies on.
    if (!groups.empty() && groups.back().name == key) {
      ++groups.back().count;
    } else {
      groups.push_back({key, i, 1});
    }
  }
  return groups;
}

FeatureValues withGroup(FeatureValues weights, const FeatureGroup& group, double weight) {
  for (std::size_t i = group.first; i < group.first + group.count; ++i) weights[i] = weight;
  return weights;
}

// seedStyle limits only which songs serve as seeds; their neighbours and mixes are still drawn
// from the whole library. An empty seedStyle uses every song as a seed.
StyleShares styleShares(const LabelledLibrary& library, const FeatureValues& weights, const std::string& seedStyle) {
  std::vector<analysis::FeatureVector> vectors;
  for (const songlib::FeatureSong& song : library.songs) vectors.push_back(song.features);
  const analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
  std::vector<FeatureValues> z;
  for (const analysis::FeatureVector& v : vectors) z.push_back(analysis::zScore(v, statistics));
  const std::vector<std::vector<double>> d = relativeDistances(z, weights);
  const std::size_t n = library.songs.size();
  // featureMix answers with song ids, which this turns back into positions in styles.
  std::map<std::int32_t, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) index[library.songs[i].id] = i;
  Tally nearest, of5, of10;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& own = library.styles[i];
    if (!seedStyle.empty() && own != seedStyle) continue;
    std::vector<std::pair<double, std::size_t>> others;
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i) others.emplace_back(d[i][j], j);
    }
    std::size_t k = std::min(kNeighbours, others.size());
    // Pairs compare by distance and then by index, so equal distances are ordered the same way on
    // each run.
    std::partial_sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(k), others.end());
    for (std::size_t m = 0; m < k; ++m) nearest.add(own, library.styles[others[m].second] == own);
    for (int size : {5, 10}) {
      songlib::Mix mix = songlib::featureMix(library.songs, statistics, songlib::weightedSpace(weights), {},
                                                 {library.songs[i].id, size, 0});
      // Starts at 1 to leave out the seed, which would otherwise count as a match for itself.
      for (std::size_t m = 1; m < mix.choices.size(); ++m) {
        (size == 5 ? of5 : of10).add(own, library.styles[index[mix.choices[m].id]] == own);
      }
    }
  }
  return {nearest.mean(), of5.mean(), of10.mean()};
}

// Greedy search, one group after another. Each try runs styleShares over the whole library, which
// compares all pairs of songs, so the time grows steeply with the library.
FeatureValues fitWeights(const LabelledLibrary& library, const std::vector<FeatureGroup>& groups, FeatureValues weights,
                         bool verbose, const std::string& label) {
  double best = styleShares(library, weights).objective();
  if (verbose) std::printf("fitting on %s: start %.3f\n", label.c_str(), best);
  for (int pass = 0; pass < kPasses; ++pass) {
    bool improved = false;
    for (const FeatureGroup& group : groups) {
      // The group's first weight stands for all of it, as withGroup sets them alike. It is read
      // before the tries, so 0.4 leads to 0.2, 0.8 and 0 even if 0.2 has been accepted in between.
      const double current = weights[group.first];
      std::vector<double> tries;
      if (current > 0) {
        for (double step : kSteps) tries.push_back(current * step);
      } else {
        tries.push_back(kRevival);
      }
      for (double weight : tries) {
        FeatureValues candidate = withGroup(weights, group, weight);
        const double value = styleShares(library, candidate).objective();
        // The margin keeps rounding noise from counting as progress.
        if (value > best + 1e-9) {
          best = value;
          weights = candidate;
          improved = true;
        }
      }
    }
    if (verbose) {
      std::printf("  pass %d: %.3f\n", pass + 1, best);
      std::fflush(stdout);
    }
    // A pass that changed nothing would only repeat the same tries.
    if (!improved) break;
  }
  return weights;
}

}  // namespace bench
