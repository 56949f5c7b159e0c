// Fits the weights of the sound features (analysis::defaultFeatureWeights(), in
// songlib/analysis/feature_space.cc) from labelled music, starting from the weights
// set by hand before (startingWeights()): the synthetic corpus (labelled by style) and the real corpus
// (labelled by package), each its own library with its own statistics.
//
// The weight of each group of features (the 12 MFCC means past the level, the 12
// chroma classes, each scalar feature) is searched coordinate by coordinate, in
// steps of a factor of two and zero, to make the mixes stay in the seed's style:
// the objective is, averaged over the libraries, the mean of the same-style share of
// each song's 10 nearest songs (by the mixer's distance relative to the crowding
// and to the neighbours, neighbourRelative()) and of
// its mix of 10 (the mixer itself, rules included).
//
// Music the weights were not fitted on: the real packages are split in two halves;
// the weights fitted on the synthetic corpus and one half are measured on the other
// half alone, against the weights before there. The final weights are fitted on
// everything; a group earns its place by its gain, the objective lost when it alone
// is set to 0: a group that gains less than kLeastGain both on everything and on the
// held-out halves (averaged) is dropped. Prints the table for
// songlib/analysis/feature_space.cc.
//
//   mix_weight_fit [--synthetic DIR] [--real DIR]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/mixer/corpus_catalog.h"
#include "songlib/catalog.h"
#include "songlib/feature_mixer.h"

namespace {

namespace fs = std::filesystem;
namespace analysis = songlib::analysis;
using analysis::FeatureValues;

constexpr std::size_t kNeighbours = 10;
constexpr int kMixSize = 10;
constexpr int kPasses = 3;
constexpr double kLeastGain = 0.003;
// Each group's weight is tried at these multiples of its current value, and at 0;
// a group at 0 (a candidate feature) is tried at each of kRevivals.
const double kSteps[] = {0.5, 2.0};
const double kRevivals[] = {0.25};

// A labelled library: its songs (features and tags, in id order), their styles.
struct Library {
  std::string name;
  std::vector<songlib::FeatureSong> songs;
  std::vector<std::string> styles;
};

// A group of features sharing one weight: indices first to first + count - 1.
struct Group {
  std::string name;
  std::size_t first, count;
};

// The groups by stored name: a name ending in _<digits> or _<pitch class> belongs
// with its siblings ("mfcc_mean_3" to "mfcc_mean"); the MFCC level stands alone.
std::vector<Group> featureGroups() {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < analysis::kFeatureCount; ++i) {
    std::string name = analysis::featureName(i);
    std::size_t cut = name.rfind('_');
    std::string tail = cut == std::string::npos ? "" : name.substr(cut + 1);
    static const std::set<std::string> kPitches = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};
    bool member = !tail.empty() && (std::all_of(tail.begin(), tail.end(), ::isdigit) || kPitches.count(tail));
    if (name == "mfcc_mean_0") member = false;
    std::string key = member ? name.substr(0, cut) : name;
    if (!groups.empty() && groups.back().name == key) {
      ++groups.back().count;
    } else {
      groups.push_back({key, i, 1});
    }
  }
  return groups;
}

// Where the search starts: the weights set by hand before any fitting, by group
// name; a group not named (a candidate feature) starts at 0.
FeatureValues startingWeights(const std::vector<Group>& groups) {
  static const std::map<std::string, double> kByHand = {
      {"mfcc_mean_0", 0.5},          {"mfcc_mean", 1.0 / 3},     {"mfcc_deviation", 0.25},
      {"centroid_deviation_hz", 1},  {"flatness_mean", 0.75},    {"flatness_deviation", 0.75},
      {"flux_mean", 0.75},           {"flux_deviation", 0.75},   {"tempo_bpm", 0.5},
      {"pulse_clarity", 1},          {"onset_rate", 1},          {"loudness_lufs", 0.5},
      {"loudness_range_lu", 0.5},    {"key_strength", 0.75},     {"chroma_mean", 1.0 / 24},
      {"chroma_deviation", 0.5},
  };
  FeatureValues weights{};
  for (const Group& group : groups) {
    auto found = kByHand.find(group.name);
    for (std::size_t i = 0; i < group.count; ++i) weights[group.first + i] = found == kByHand.end() ? 0 : found->second;
  }
  return weights;
}

bool loadLibrary(const std::string& name, const std::string& corpus, const fs::path& dir, Library* library) {
  std::string path = (dir / (name + ".db")).string();
  if (!bench::buildCatalog(corpus, path)) return false;
  std::unique_ptr<songlib::Catalog> catalog;
  std::vector<songlib::WalkEntry> walk;
  if (!songlib::Catalog::open(path, false, &catalog).ok || !catalog->loadFeatureSongs(&library->songs).ok ||
      !catalog->loadWalk(&walk).ok) {
    return false;
  }
  std::map<std::string, std::string> manifest = bench::readManifest(corpus);
  std::map<std::int32_t, std::string> style;
  for (const songlib::WalkEntry& entry : walk) style[entry.id] = bench::styleOf(manifest, entry.entryPath);
  library->name = name;
  for (const songlib::FeatureSong& song : library->songs) library->styles.push_back(style[song.id]);
  return true;
}

// The songs of library whose style is (or, with keep false, is not) in styles.
Library part(const Library& library, const std::set<std::string>& styles, bool keep, const std::string& name) {
  Library result;
  result.name = name;
  for (std::size_t i = 0; i < library.songs.size(); ++i) {
    if ((styles.count(library.styles[i]) > 0) == keep) {
      result.songs.push_back(library.songs[i]);
      result.styles.push_back(library.styles[i]);
    }
  }
  return result;
}

struct Purity {
  double nearest = 0;  // same-style share of the 10 nearest
  double mixes = 0;    // same-style share of the songs after the seed in mixes of 10
  double objective() const { return (nearest + mixes) / 2; }
};

// Purity of one library under weights: its own statistics, every song the seed.
Purity measure(const Library& library, const FeatureValues& weights) {
  std::vector<analysis::FeatureVector> vectors;
  for (const songlib::FeatureSong& song : library.songs) vectors.push_back(song.features);
  analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
  const std::size_t n = library.songs.size();
  std::vector<FeatureValues> z;
  for (const analysis::FeatureVector& v : vectors) z.push_back(analysis::zScore(v, statistics));
  std::vector<std::vector<double>> d(n, std::vector<double>(n, 0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) d[i][j] = d[j][i] = analysis::distance(z[i], z[j], weights);
  }
  // Crowding: each song's distance to its 5th nearest, as the mixer counts it.
  std::vector<double> crowd(n, 1);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> row;
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i) row.push_back(d[i][j]);
    }
    std::size_t k = std::min<std::size_t>(5, row.size()) - 1;
    std::nth_element(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(k), row.end());
    crowd[i] = std::max(row[k], 1e-6);
  }
  // Each song's neighbours, by their crowding-relative distance to it.
  std::vector<std::vector<float>> neighbours(n);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = 0; k < n; ++k) {
      if (k != j) neighbours[j].push_back(static_cast<float>(d[j][k] / std::sqrt(crowd[j] * crowd[k])));
    }
  }
  double sameNearest = 0, allNearest = 0, sameMixed = 0, allMixed = 0;
  std::map<std::int32_t, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) index[library.songs[i].id] = i;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::pair<double, std::size_t>> others;
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i) {
        others.emplace_back(songlib::neighbourRelative(d[i][j] / std::sqrt(crowd[i] * crowd[j]), neighbours[j]), j);
      }
    }
    std::size_t k = std::min(kNeighbours, others.size());
    std::partial_sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(k), others.end());
    for (std::size_t m = 0; m < k; ++m) {
      sameNearest += library.styles[others[m].second] == library.styles[i] ? 1 : 0;
      allNearest += 1;
    }
    songlib::Mix mix = songlib::featureMix(library.songs, statistics, weights, {}, {library.songs[i].id, kMixSize, 0});
    for (std::size_t m = 1; m < mix.choices.size(); ++m) {
      sameMixed += library.styles[index[mix.choices[m].id]] == library.styles[i] ? 1 : 0;
      allMixed += 1;
    }
  }
  return {allNearest ? sameNearest / allNearest : 0, allMixed ? sameMixed / allMixed : 0};
}

double objective(const std::vector<const Library*>& libraries, const FeatureValues& weights) {
  double sum = 0;
  for (const Library* library : libraries) sum += measure(*library, weights).objective();
  return sum / static_cast<double>(libraries.size());
}

FeatureValues withGroup(FeatureValues weights, const Group& group, double weight) {
  for (std::size_t i = group.first; i < group.first + group.count; ++i) weights[i] = weight;
  return weights;
}

// Coordinate search from start over the groups' weights.
FeatureValues fit(const std::vector<const Library*>& libraries, const std::vector<Group>& groups,
                  FeatureValues weights, const char* label) {
  double best = objective(libraries, weights);
  std::printf("fitting on %s: start %.3f\n", label, best);
  for (int pass = 0; pass < kPasses; ++pass) {
    bool improved = false;
    for (const Group& group : groups) {
      double current = weights[group.first];
      std::vector<double> tries;
      if (current > 0) {
        for (double step : kSteps) tries.push_back(current * step);
        tries.push_back(0);
      } else {
        for (double weight : kRevivals) tries.push_back(weight);
      }
      for (double weight : tries) {
        FeatureValues candidate = withGroup(weights, group, weight);
        double value = objective(libraries, candidate);
        if (value > best + 1e-9) {
          best = value;
          weights = candidate;
          improved = true;
        }
      }
    }
    std::printf("  pass %d: %.3f\n", pass + 1, best);
    std::fflush(stdout);
    if (!improved) break;
  }
  return weights;
}

void printWeights(const std::vector<Group>& groups, const FeatureValues& weights) {
  std::printf("\n// Fitted by build/bin/mix_weight_fit (bench/mixer/mix_weight_fit.cc): feature name, weight.\n");
  for (const Group& group : groups) {
    std::printf("    {\"%s\", %.4g},\n", group.name.c_str(), weights[group.first]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string synthetic = MIXER_DEFAULT_CORPUS, real;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--synthetic") synthetic = argv[i + 1];
    if (std::string(argv[i]) == "--real") real = argv[i + 1];
  }
  if (real.empty()) real = bench::realCorpus();
  fs::path dir = fs::temp_directory_path() / ("mix-fit-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  Library all[2];
  bool ok = !real.empty() && bench::makeSyntheticCorpus(synthetic, 32) &&
            loadLibrary("synthetic", synthetic, dir, &all[0]) && loadLibrary("real", real, dir, &all[1]);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!ok) {
    std::fprintf(stderr, "mix_weight_fit: could not make or analyse a corpus\n");
    return 1;
  }
  const Library& syn = all[0];
  const Library& rea = all[1];
  std::vector<Group> groups = featureGroups();
  FeatureValues current = startingWeights(groups);

  // The two halves of the real packages, alternately by name.
  std::set<std::string> packages(rea.styles.begin(), rea.styles.end());
  std::set<std::string> half[2];
  int n = 0;
  for (const std::string& package : packages) half[n++ % 2].insert(package);
  Library fold[2] = {part(rea, half[0], true, "real, first half"), part(rea, half[1], true, "real, second half")};

  FeatureValues byFold[2];
  std::printf("\n| fitted on | measured on | weights before: nearest, mixes | fitted: nearest, mixes |\n|---|---|---|---|\n");
  for (int f = 0; f < 2; ++f) {
    const Library& trained = fold[f];
    const Library& held = fold[1 - f];
    byFold[f] = fit({&syn, &trained}, groups, current, trained.name.c_str());
    Purity before = measure(held, current), after = measure(held, byFold[f]);
    std::string on;
    for (const std::string& package : half[1 - f]) on += (on.empty() ? "" : " + ") + package;
    std::printf("| synthetic + %s | %s | %.3f, %.3f | %.3f, %.3f |\n", trained.name.c_str(), on.c_str(),
                before.nearest, before.mixes, after.nearest, after.mixes);
  }

  FeatureValues final = fit({&syn, &rea}, groups, current, "everything");
  // A group stays when it gains on the music it was fitted on or on held-out music.
  std::printf("\n| group | weight | gain where fitted | gain on held-out music |\n|---|---|---|---|\n");
  FeatureValues kept = final;
  for (const Group& group : groups) {
    if (final[group.first] == 0) {
      std::printf("| %s | 0 | | |\n", group.name.c_str());
      continue;
    }
    double held = 0;
    for (int f = 0; f < 2; ++f) {
      const Library& other = fold[1 - f];
      if (byFold[f][group.first] == 0) continue;
      held += (measure(other, byFold[f]).objective() - measure(other, withGroup(byFold[f], group, 0)).objective()) / 2;
    }
    FeatureValues without = withGroup(kept, group, 0);
    double fitted = objective({&syn, &rea}, kept) - objective({&syn, &rea}, without);
    bool dropped = fitted < kLeastGain && held < kLeastGain;
    if (dropped) kept = without;
    std::printf("| %s | %.4g | %+.3f | %+.3f%s |\n", group.name.c_str(), final[group.first], fitted, held,
                dropped ? " (dropped)" : "");
  }
  Purity s0 = measure(syn, current), s1 = measure(syn, kept), r0 = measure(rea, current), r1 = measure(rea, kept);
  Purity rc = measure(rea, analysis::defaultFeatureWeights());
  std::printf("\nthe weights in the code now: real nearest %.3f, mixes %.3f\n", rc.nearest, rc.mixes);
  std::printf("\nsynthetic: nearest %.3f -> %.3f, mixes %.3f -> %.3f\nreal: nearest %.3f -> %.3f, mixes %.3f -> %.3f\n",
              s0.nearest, s1.nearest, s0.mixes, s1.mixes, r0.nearest, r1.nearest, r0.mixes, r1.mixes);
  printWeights(groups, kept);
  return 0;
}
