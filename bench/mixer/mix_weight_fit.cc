// Fits the weights of the sound features (analysis::defaultFeatureWeights(), in
// songlib/analysis/feature_space.cc) on the real corpus, labelled by package
// (scripts/fetch-music-corpus.sh): from even weights, by a coordinate search over
// the groups of features (bench/mixer/weight_fit.h) for the same-style share of each
// song's nearest songs and of its mixes of 5 and 10, averaged over the packages.
// The mixer bench (mix_purity_bench) fits in the same way on all packages but one
// and measures on that one; these weights are the same fit on every package.
//
// A group earns its place by what it gains on music it was not fitted on: for each
// package left out in turn, the objective there with the weights fitted without it,
// against the same weights with the group set to 0; the mean over the packages. A
// group that gains less than kLeastGain is dropped. Prints the table for
// songlib/analysis/feature_space.cc.
//
// With --whitening, fits instead the whitening of the mixer's space
// (songlib/mix_space.h) on every package, the packages as the works, and writes its
// table to TABLE (songlib/mix_whitening_table.inc), which takes seconds.
//
//   mix_weight_fit [--real DIR] [--catalog FILE] [--whitening TABLE]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/mixer/corpus_catalog.h"
#include "bench/mixer/weight_fit.h"
#include "songlib/catalog.h"
#include "songlib/mix_space.h"

namespace {

namespace fs = std::filesystem;
namespace analysis = songlib::analysis;
using analysis::FeatureValues;

constexpr double kLeastGain = 0.002;

bool loadLibrary(const std::string& corpus, const std::string& path, bench::LabelledLibrary* library) {
  if (!fs::exists(path) && !bench::buildCatalog(corpus, path)) return false;
  std::unique_ptr<songlib::Catalog> catalog;
  std::vector<songlib::WalkEntry> walk;
  if (!songlib::Catalog::open(path, false, &catalog).ok || !catalog->loadFeatureSongs(&library->songs).ok ||
      !catalog->loadWalk(&walk).ok) {
    return false;
  }
  std::map<std::string, std::string> manifest = bench::readManifest(corpus);
  std::map<std::int32_t, std::string> style;
  for (const songlib::WalkEntry& entry : walk) style[entry.id] = bench::styleOf(manifest, entry.entryPath);
  for (const songlib::FeatureSong& song : library->songs) library->styles.push_back(style[song.id]);
  return !library->songs.empty();
}

FeatureValues evenWeights() {
  FeatureValues weights;
  weights.fill(1.0);
  return weights;
}

// The gain of each group on the packages left out, the mean over them.
std::vector<double> heldOutGains(const bench::LabelledLibrary& library, const std::vector<bench::FeatureGroup>& groups) {
  std::set<std::string> packages(library.styles.begin(), library.styles.end());
  std::vector<std::string> names(packages.begin(), packages.end());
  std::vector<std::vector<double>> gains(names.size(), std::vector<double>(groups.size(), 0));
  std::vector<std::thread> workers;
  for (std::size_t p = 0; p < names.size(); ++p) {
    workers.emplace_back([&, p] {
      FeatureValues w = bench::fitWeights(bench::partOf(library, names[p], false), groups, evenWeights(), false, "");
      // The held-out package's seeds in the whole library.
      auto shareOf = [&](const FeatureValues& weights) {
        return bench::styleShares(library, weights, names[p]).objective();
      };
      const double with = shareOf(w);
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (w[groups[g].first] > 0) gains[p][g] = with - shareOf(bench::withGroup(w, groups[g], 0));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::vector<double> mean(groups.size(), 0);
  for (const auto& row : gains) {
    for (std::size_t g = 0; g < groups.size(); ++g) mean[g] += row[g] / static_cast<double>(names.size());
  }
  return mean;
}

// Writes the whitening fitted on library, the packages as the works, as a table for
// songlib/mix_space.cc.
bool writeWhitening(const bench::LabelledLibrary& library, const std::string& path) {
  std::vector<analysis::FeatureVector> vectors;
  for (const songlib::FeatureSong& song : library.songs) vectors.push_back(song.features);
  const analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
  std::vector<FeatureValues> z;
  for (const analysis::FeatureVector& v : vectors) z.push_back(analysis::zScore(v, statistics));
  const std::vector<double> whitening = songlib::fitWhitening(z, library.styles, songlib::mixWeights(), songlib::kWhiteningShrink);
  if (whitening.size() != songlib::kWhiteningSize) return false;
  std::ofstream out(path);
  out << "// Written by build/bin/mix_weight_fit --whitening on " << library.songs.size()
      << " songs: row i of the whitening, its i + 1 values up to the diagonal.\n";
  char value[32];
  for (std::size_t i = 0, at = 0; i < analysis::kFeatureCount; ++i) {
    for (std::size_t k = 0; k <= i; ++k, ++at) {
      std::snprintf(value, sizeof value, "%.9g,", whitening[at]);
      out << (k ? " " : "") << value;
    }
    out << '\n';
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string real, catalog, whitening;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--real") real = argv[i + 1];
    if (std::string(argv[i]) == "--catalog") catalog = argv[i + 1];
    if (std::string(argv[i]) == "--whitening") whitening = argv[i + 1];
  }
  if (real.empty()) real = bench::realCorpus();
  fs::path dir = fs::temp_directory_path() / ("mix-fit-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  bench::LabelledLibrary library;
  bool ok = !real.empty() && loadLibrary(real, catalog.empty() ? (dir / "real.db").string() : catalog, &library);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!ok) {
    std::fprintf(stderr, "mix_weight_fit: could not fetch, analyse or read the corpus\n");
    return 1;
  }
  if (!whitening.empty()) {
    if (writeWhitening(library, whitening)) {
      std::printf("the whitening of %zu songs written to %s\n", library.songs.size(), whitening.c_str());
      return 0;
    }
    std::fprintf(stderr, "mix_weight_fit: could not fit the whitening or write %s\n", whitening.c_str());
    return 1;
  }
  const std::vector<bench::FeatureGroup> groups = bench::featureGroups();
  FeatureValues fitted = bench::fitWeights(library, groups, evenWeights(), true, "every package");
  const std::vector<double> gains = heldOutGains(library, groups);
  std::printf("\n| group | weight | gain on the package left out (mean) |\n|---|---|---|\n");
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const bool dropped = fitted[groups[g].first] > 0 && gains[g] < kLeastGain;
    std::printf("| %s | %.4g | %+.4f%s |\n", groups[g].name.c_str(), fitted[groups[g].first], gains[g],
                dropped ? " (dropped)" : "");
    if (dropped) fitted = bench::withGroup(fitted, groups[g], 0);
  }
  std::printf("\n// Fitted by build/bin/mix_weight_fit (bench/mixer/mix_weight_fit.cc): feature name, weight.\n");
  for (const bench::FeatureGroup& group : groups) {
    std::printf("    {\"%s\", %.4g},\n", group.name.c_str(), fitted[group.first]);
  }
  return 0;
}
