#pragma once

// Fitting the weights of the sound features on labelled music, and the same-style
// figures the fit aims at, for the mixer benches.

#include <string>
#include <vector>

#include "songlib/analysis/feature_space.h"
#include "songlib/catalog.h"

namespace bench {

/// A labelled library: its songs (features and tags, in id order) and the style of
/// each.
struct LabelledLibrary {
  std::vector<songlib::FeatureSong> songs;
  std::vector<std::string> styles;
};

/// The songs of library whose style is (keep true) or is not (keep false) style.
LabelledLibrary partOf(const LabelledLibrary& library, const std::string& style, bool keep);

/// A group of features sharing one weight: indices first to first + count - 1.
struct FeatureGroup {
  std::string name;
  std::size_t first, count;
};

/// The groups by stored name: a name ending in _<digits> or _<pitch class> belongs
/// with its siblings ("mfcc_mean_3" to "mfcc_mean"); the MFCC level stands alone.
std::vector<FeatureGroup> featureGroups();

/// weights with every feature of group set to weight.
songlib::analysis::FeatureValues withGroup(songlib::analysis::FeatureValues weights, const FeatureGroup& group,
                                           double weight);

/// The same-style shares of one library under weights, with its own statistics and
/// every song the seed: of each song's 10 nearest by the mixer's distance, and of
/// the songs after the seed in its mixes of 5 and of 10; each the mean over the
/// styles of the share around that style's seeds. With seedStyle, only that style's
/// songs are the seeds (in the whole library).
struct StyleShares {
  double nearest = 0, of5 = 0, of10 = 0;
  double objective() const { return (nearest + of5 + of10) / 3; }
};
StyleShares styleShares(const LabelledLibrary& library, const songlib::analysis::FeatureValues& weights,
                        const std::string& seedStyle = std::string());

/// Coordinate search over the groups' weights from start, in steps of a factor of
/// two and to 0 (a group at 0 is tried at a small weight), for the largest
/// objective() on library; a few passes. label names the library in the progress
/// lines, printed when verbose.
songlib::analysis::FeatureValues fitWeights(const LabelledLibrary& library, const std::vector<FeatureGroup>& groups,
                                            songlib::analysis::FeatureValues start, bool verbose,
                                            const std::string& label);

}  // namespace bench
