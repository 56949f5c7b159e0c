// How well our mixes keep to the seed's style on real music nobody tuned the mixer
// on, beside a plain nearest-neighbour peer (bench/mixer/peer_mixer.h) on the same
// seeds. The corpus: the music of Debian's game and game-music packages, labelled
// by package (scripts/fetch-music-corpus.sh). Every figure is measured leaving one
// package out: the space our mixer measures in (songlib/mix_space.h: the whitening
// by the spread within a package) is fitted on all packages but one, and the mixes
// around that one's songs, in the whole library, are measured in it; so for each
// package in turn. Per package and as the mean over the
// packages and the worst one:
//  - the same-style share of the songs after the seed in mixes of 5 and of 10;
//  - the share a random mix would have;
// and over the mixes of 10 around every song:
//  - the largest share of the mixes that one song is in, the share of the songs no
//    mix chose;
//  - the rules the mixes break (the peer keeps none);
//  - the mean step of tempo (aubio's) and of loudness (FFmpeg's EBU R128 meter)
//    from one song of a mix to the next;
// and our mixes of 10 made one after another into the history, as the generator
// makes them. Prints the tables in Markdown. Exit code 0 when the goals hold.
//
//   mix_purity_bench [--real DIR] [--catalog FILE] [--space-in-code] [--fit-weights] [--keep-weights FILE]
//                    [--jobs N]
//
// Without --real the corpus is fetched into its cache when missing. --catalog keeps
// the analysed catalog in FILE and uses it again (analyse it anew after changing
// the analysis). --space-in-code measures the mixer's own space in every fold
// instead of fitting it (it was fitted on every package: no evidence).
// --fit-weights fits the weights of the features in each fold instead of the
// whitening (a coordinate search: minutes a fold); --keep-weights keeps those fold
// weights in FILE and takes them from there on the next run (fit them anew after
// changing the mixer or the features).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/mixer/corpus_catalog.h"
#include "bench/mixer/peer_corpus.h"
#include "bench/mixer/peer_mixer.h"
#include "bench/mixer/weight_fit.h"
#include "songlib/catalog.h"
#include "songlib/feature_mixer.h"
#include "testing/mix_audit.h"

namespace {

namespace fs = std::filesystem;
namespace analysis = songlib::analysis;
using analysis::FeatureValues;

constexpr double kGoalGainOf5 = 0.10;
constexpr double kGoalGainOf10 = 0.05;
constexpr double kGoalWorstShortfall = 0.05;
constexpr double kGoalHubShare = 0.12;
constexpr double kGoalNeverChosen = 0.05;

struct Settings {
  std::string real;
  std::string catalog;
  bool spaceInCode = false;   // the mixer's own space in every fold
  bool fitWeights = false;    // per fold, the weights of the features fitted instead of the whitening
  std::string keptWeights;
  unsigned jobs = 0;
};

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    bool value = i + 1 < argc;
    if (flag == "--space-in-code") settings.spaceInCode = true;
    if (flag == "--fit-weights") settings.fitWeights = true;
    if (flag == "--real" && value) settings.real = argv[++i];
    if (flag == "--catalog" && value) settings.catalog = argv[++i];
    if (flag == "--keep-weights" && value) settings.keptWeights = argv[++i];
    if (flag == "--jobs" && value) settings.jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
  }
  if (settings.jobs == 0) settings.jobs = std::max(1u, std::thread::hardware_concurrency() / 2);
  return settings;
}

// The corpus as both mixers see it: the songs both could analyse, in id order.
struct Corpus {
  bench::LabelledLibrary library;                  // our features and tags
  std::vector<std::vector<double>> peerFeatures;   // per song of library
  std::vector<double> tempo, loudness;             // the reference measures
  std::vector<std::string> packages;
  std::map<std::int32_t, testing_support::AuditSong> audit;
  std::size_t oursOnly = 0, peerOnly = 0;
};

bool loadCorpus(const std::string& corpus, const std::string& catalogPath, unsigned jobs, Corpus* out) {
  std::map<std::string, bench::PeerCorpusSong> peer;
  if (!bench::loadPeerCorpus(corpus, analysis::kDefaultAnalysedSeconds, jobs, &peer)) return false;
  if (!fs::exists(catalogPath) && !bench::buildCatalog(corpus, catalogPath, jobs)) return false;
  std::unique_ptr<songlib::Catalog> catalog;
  std::vector<songlib::FeatureSong> songs;
  std::vector<songlib::WalkEntry> walk;
  if (!songlib::Catalog::open(catalogPath, false, &catalog).ok || !catalog->loadFeatureSongs(&songs).ok ||
      !catalog->loadWalk(&walk).ok) {
    return false;
  }
  std::map<std::int32_t, std::string> relPath;
  const std::string prefix = "\\\\PC\\music\\";
  for (const songlib::WalkEntry& entry : walk) {
    std::string rel = entry.entryPath.substr(prefix.size());
    std::replace(rel.begin(), rel.end(), '\\', '/');
    relPath[entry.id] = rel;
  }
  const std::map<std::string, std::string> manifest = bench::readManifest(corpus);
  std::set<std::string> ours;
  for (songlib::FeatureSong& song : songs) {
    const std::string& rel = relPath[song.id];
    ours.insert(rel);
    auto found = peer.find(rel);
    if (found == peer.end() || !found->second.ok || !manifest.count(rel)) {
      ++out->oursOnly;
      continue;
    }
    out->library.styles.push_back(manifest.at(rel));
    out->library.songs.push_back(std::move(song));
    out->peerFeatures.push_back(found->second.peer.features);
    out->tempo.push_back(found->second.peer.aubioBpm);
    out->loudness.push_back(found->second.referenceLufs);
  }
  for (const auto& [rel, song] : peer) out->peerOnly += song.ok && !ours.count(rel);
  std::set<std::string> packages(out->library.styles.begin(), out->library.styles.end());
  out->packages.assign(packages.begin(), packages.end());
  out->audit = testing_support::auditSongs(*catalog);
  return !out->library.songs.empty();
}

FeatureValues evenWeights() {
  FeatureValues weights;
  weights.fill(1.0);
  return weights;
}

// The fold weights kept in path by writeWeights(), one line a package: its name, then
// the weights; false when the file is missing or is not of these packages and
// features.
bool readWeights(const std::string& path, const Corpus& corpus, std::map<std::string, FeatureValues>* weights) {
  std::ifstream in(path);
  std::string package;
  while (in >> package) {
    FeatureValues& w = (*weights)[package];
    for (double& value : w) in >> value;
  }
  if (in.bad() || weights->size() != corpus.packages.size()) return false;
  for (const std::string& p : corpus.packages) {
    if (!weights->count(p)) return false;
  }
  return true;
}

void writeWeights(const std::string& path, const std::map<std::string, FeatureValues>& weights) {
  std::ofstream out(path);
  out.precision(17);
  for (const auto& [package, w] : weights) {
    out << package;
    for (double value : w) out << ' ' << value;
    out << '\n';
  }
}

std::map<std::string, FeatureValues> fitFolds(const Corpus& corpus, const Settings& settings);

// The weights of each package's fold: fitted on every other package, on threads;
// with --keep-weights taken from that file when it holds them, else kept in it.
std::map<std::string, FeatureValues> foldWeights(const Corpus& corpus, const Settings& settings) {
  std::map<std::string, FeatureValues> weights;
  if (!settings.keptWeights.empty()) {
    if (readWeights(settings.keptWeights, corpus, &weights)) {
      std::printf("the fold weights kept in %s\n", settings.keptWeights.c_str());
      return weights;
    }
    weights = fitFolds(corpus, settings);
    writeWeights(settings.keptWeights, weights);
    return weights;
  }
  return fitFolds(corpus, settings);
}

// The whitening of each package's fold: fitted on the z-scores of every other
// package's songs (by their own statistics), the packages as the works, with this
// shrink.
std::map<std::string, songlib::MixSpace> foldWhitening(const Corpus& corpus, double shrink = songlib::kWhiteningShrink) {
  std::map<std::string, songlib::MixSpace> spaces;
  for (const std::string& held : corpus.packages) {
    const bench::LabelledLibrary part = bench::partOf(corpus.library, held, false);
    std::vector<analysis::FeatureVector> vectors;
    for (const songlib::FeatureSong& song : part.songs) vectors.push_back(song.features);
    const analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
    std::vector<FeatureValues> z;
    for (const analysis::FeatureVector& v : vectors) z.push_back(analysis::zScore(v, statistics));
    songlib::MixSpace space = songlib::defaultMixSpace();
    space.whitening = songlib::fitWhitening(z, part.styles, space.weights, shrink);
    spaces[held] = space;
  }
  return spaces;
}

// The space each package's songs are mixed in: fitted without that package.
std::map<std::string, songlib::MixSpace> foldSpaces(const Corpus& corpus, const Settings& settings) {
  std::map<std::string, songlib::MixSpace> spaces;
  if (settings.spaceInCode) {
    for (const std::string& package : corpus.packages) spaces[package] = songlib::defaultMixSpace();
    return spaces;
  }
  if (!settings.fitWeights) return foldWhitening(corpus);
  for (const auto& [package, weights] : foldWeights(corpus, settings)) spaces[package] = songlib::weightedSpace(weights);
  return spaces;
}

std::map<std::string, FeatureValues> fitFolds(const Corpus& corpus, const Settings& settings) {
  std::map<std::string, FeatureValues> weights;
  const std::vector<bench::FeatureGroup> groups = bench::featureGroups();
  std::atomic<std::size_t> next{0};
  std::vector<FeatureValues> fitted(corpus.packages.size());
  const unsigned jobs = settings.jobs;
  std::printf("fitting the weights of %zu folds, each on all packages but one (%u threads)\n", corpus.packages.size(),
              jobs);
  std::fflush(stdout);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < jobs; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < corpus.packages.size(); i = next++) {
        const std::string& held = corpus.packages[i];
        fitted[i] = bench::fitWeights(bench::partOf(corpus.library, held, false), groups, evenWeights(), false, held);
        std::printf("  fitted without %s\n", held.c_str());
        std::fflush(stdout);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < corpus.packages.size(); ++i) weights[corpus.packages[i]] = fitted[i];
  return weights;
}

struct Share {
  double same = 0, all = 0;
  void add(bool hit) {
    same += hit ? 1 : 0;
    all += 1;
  }
  double value() const { return all > 0 ? same / all : 0; }
};

// What the mixes of one mixer tell, per package of the seed and over all.
struct Figures {
  std::map<std::string, Share> of5, of10;
  std::map<std::size_t, int> chosen;  // mixes of 10 each song is in, past the seed
  int mixes = 0;
  int broken = 0;
  double tempoSteps = 0, loudnessSteps = 0;
  int tempoPairs = 0, loudnessPairs = 0;

  void addMix(const Corpus& corpus, const std::vector<std::size_t>& songs, int size) {
    const std::string& own = corpus.library.styles[songs[0]];
    for (std::size_t i = 1; i < songs.size(); ++i) {
      (size == 5 ? of5 : of10)[own].add(corpus.library.styles[songs[i]] == own);
      if (size != 10) continue;
      ++chosen[songs[i]];
      const double t0 = corpus.tempo[songs[i - 1]], t1 = corpus.tempo[songs[i]];
      if (t0 > 0 && t1 > 0) {
        tempoSteps += std::fabs(t1 - t0);
        ++tempoPairs;
      }
      const double l0 = corpus.loudness[songs[i - 1]], l1 = corpus.loudness[songs[i]];
      if (std::isfinite(l0) && std::isfinite(l1)) {
        loudnessSteps += std::fabs(l1 - l0);
        ++loudnessPairs;
      }
    }
    if (size == 10) ++mixes;
  }
  double hub() const {
    int most = 0;
    for (const auto& [song, n] : chosen) most = std::max(most, n);
    return mixes ? static_cast<double>(most) / mixes : 0;
  }
  double never(std::size_t songs) const {
    return songs ? 1.0 - static_cast<double>(chosen.size()) / static_cast<double>(songs) : 0;
  }
};

// The songs of a mix as indices into the corpus.
std::vector<std::size_t> indicesOf(const songlib::Mix& mix, const std::map<std::int32_t, std::size_t>& index) {
  std::vector<std::size_t> songs;
  for (const songlib::MixChoice& choice : mix.choices) songs.push_back(index.at(choice.id));
  return songs;
}

// The songs of the peer's mix as our mix type, for the rule check.
songlib::Mix asMix(const Corpus& corpus, const std::vector<std::size_t>& songs) {
  songlib::Mix mix;
  for (std::size_t i : songs) {
    songlib::MixChoice choice;
    choice.id = corpus.library.songs[i].id;
    mix.choices.push_back(choice);
  }
  return mix;
}

// A way of mixing measured beside ours: the mixer with some of its shaping left out.
struct Variant {
  const char* name;
  songlib::FeatureMixTuning tuning;
  bool unwhitened = false;  // the space's whitening left out
  double shrink = 0;        // above 0: the whitening fitted in each fold with this shrink
};

std::vector<Variant> variants() {
  std::vector<Variant> all;
  auto add = [&](const char* name, auto change, bool unwhitened = false) {
    songlib::FeatureMixTuning tuning;
    change(tuning);
    all.push_back({name, tuning, unwhitened});
  };
  using Tuning = songlib::FeatureMixTuning;
  add("ours with distances relative to crowding", [](Tuning& t) { t.crowding = true; });
  add("ours with crowding and the hub spreading", [](Tuning& t) {
    t.crowding = true;
    t.neighbourRank = 4;
  });
  add("ours with the seed's neighbourhood first", [](Tuning& t) { t.neighbourhoodFirst = true; });
  add("ours without the spacing of artists and albums", [](Tuning& t) { t.spacing = false; });
  add("ours without the flow to the song before", [](Tuning& t) { t.flowWeight = 0; });
  add("ours without the tag bonus", [](Tuning& t) { t.tagBonus = false; });
  add("ours without the whitening (cosine of z-scores)", [](Tuning&) {}, true);
  for (const auto& [name, shrink] : {std::pair{"ours with the whitening shrunk by 0.05", 0.05},
                                     std::pair{"ours with the whitening shrunk by 0.2", 0.2}}) {
    add(name, [](Tuning&) {});
    all.back().shrink = shrink;
  }
  add("ours, nearest by our features alone", [](Tuning& t) { t = Tuning{0, 0, false, false, false, false}; });
  return all;
}

struct Measured {
  Figures ours, peer, history;
  std::vector<Figures> variants;  // in the order of variants()
};

// Our mixes of 5 and of 10 around every song, each in its fold's space.
Figures oursAround(const Corpus& corpus, const analysis::LibraryStatistics& statistics,
                   const std::map<std::string, songlib::MixSpace>& spaces,
                   const std::map<std::int32_t, std::size_t>& index,
                   const songlib::FeatureMixTuning& tuning) {
  Figures figures;
  const bench::LabelledLibrary& library = corpus.library;
  for (std::size_t seed = 0; seed < library.songs.size(); ++seed) {
    for (int size : {5, 10}) {
      songlib::Mix mix = songlib::featureMix(library.songs, statistics, spaces.at(library.styles[seed]), {},
                                             {library.songs[seed].id, size, 0}, tuning);
      figures.addMix(corpus, indicesOf(mix, index), size);
      figures.broken += static_cast<int>(testing_support::brokenRules(mix, mix.choices[0].id, corpus.audit).size());
    }
  }
  return figures;
}

Measured measure(const Corpus& corpus, const std::map<std::string, songlib::MixSpace>& spaces) {
  Measured measured;
  const bench::LabelledLibrary& library = corpus.library;
  std::vector<analysis::FeatureVector> vectors;
  for (const songlib::FeatureSong& song : library.songs) vectors.push_back(song.features);
  const analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
  std::map<std::int32_t, std::size_t> index;
  for (std::size_t i = 0; i < library.songs.size(); ++i) index[library.songs[i].id] = i;
  measured.ours = oursAround(corpus, statistics, spaces, index, songlib::FeatureMixTuning());
  for (const Variant& variant : variants()) {
    // Another shrink refits the whitening of each fold where the spaces are whitened.
    const bool refit = variant.shrink > 0 && !spaces.empty() && !spaces.begin()->second.whitening.empty();
    std::map<std::string, songlib::MixSpace> used = refit ? foldWhitening(corpus, variant.shrink) : spaces;
    for (auto& [package, space] : used) {
      if (variant.unwhitened) space.whitening.clear();
    }
    measured.variants.push_back(oursAround(corpus, statistics, used, index, variant.tuning));
  }
  const bench::PeerMixer peer(corpus.peerFeatures);
  for (std::size_t seed = 0; seed < library.songs.size(); ++seed) {
    for (int size : {5, 10}) {
      std::vector<std::size_t> peerMix = peer.mix(seed, static_cast<std::size_t>(size));
      measured.peer.addMix(corpus, peerMix, size);
      songlib::Mix asOurs = asMix(corpus, peerMix);
      asOurs.spacing = songlib::MixSpacing();
      measured.peer.broken += static_cast<int>(testing_support::brokenRules(asOurs, asOurs.choices[0].id, corpus.audit).size());
    }
  }
  // The generator's order: one seed after another, each mix into the history.
  std::vector<std::size_t> order(library.songs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  std::vector<std::int32_t> recent;
  for (std::size_t seed : order) {
    songlib::Mix mix = songlib::featureMix(library.songs, statistics, spaces.at(library.styles[seed]), recent,
                                           {library.songs[seed].id, 10, 0});
    measured.history.addMix(corpus, indicesOf(mix, index), 10);
    measured.history.broken += static_cast<int>(testing_support::brokenRules(mix, mix.choices[0].id, corpus.audit).size());
    std::vector<std::int32_t> ids = songlib::idsOf(mix.choices);
    recent.insert(recent.begin(), ids.rbegin(), ids.rend());
    if (recent.size() > static_cast<std::size_t>(songlib::kMixHistorySize)) recent.resize(songlib::kMixHistorySize);
  }
  return measured;
}

double randomShare(const Corpus& corpus, const std::string& package) {
  double same = 0;
  for (const std::string& style : corpus.library.styles) same += style == package;
  return (same - 1) / static_cast<double>(corpus.library.styles.size() - 1);
}

struct Summary {
  double of5Ours = 0, of5Peer = 0, of10Ours = 0, of10Peer = 0;
  double worstGap = 1e9;  // the least of ours - peer over packages and both sizes
  std::string worstPackage;
};

Summary printPackages(const Corpus& corpus, const Measured& m) {
  Summary s;
  std::printf("\n| package | songs | random | same style of 5: ours | peer | of 10: ours | peer |\n"
              "|---|---|---|---|---|---|---|\n");
  for (const std::string& package : corpus.packages) {
    std::size_t songs = std::count(corpus.library.styles.begin(), corpus.library.styles.end(), package);
    const double o5 = m.ours.of5.at(package).value(), p5 = m.peer.of5.at(package).value();
    const double o10 = m.ours.of10.at(package).value(), p10 = m.peer.of10.at(package).value();
    std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.2f | %.2f |\n", package.c_str(), songs,
                randomShare(corpus, package), o5, p5, o10, p10);
    s.of5Ours += o5;
    s.of5Peer += p5;
    s.of10Ours += o10;
    s.of10Peer += p10;
    const double gap = std::min(o5 - p5, o10 - p10);
    if (gap < s.worstGap) {
      s.worstGap = gap;
      s.worstPackage = package;
    }
  }
  const double n = static_cast<double>(corpus.packages.size());
  s.of5Ours /= n;
  s.of5Peer /= n;
  s.of10Ours /= n;
  s.of10Peer /= n;
  std::printf("| **mean over packages** | %zu | | %.2f | %.2f | %.2f | %.2f |\n", corpus.library.songs.size(), s.of5Ours,
              s.of5Peer, s.of10Ours, s.of10Peer);
  std::printf("| **worst package** (%s) | | | ours - peer, the lesser of 5 and 10: %+.2f | | | |\n",
              s.worstPackage.c_str(), s.worstGap);
  return s;
}

void printMixers(const Corpus& corpus, const Measured& m) {
  std::printf("\n| mixer | mixes of 10 | most mixes of one song | never chosen | rules broken | tempo step, BPM | "
              "loudness step, LU |\n|---|---|---|---|---|---|---|\n");
  const std::size_t n = corpus.library.songs.size();
  auto row = [&](const char* name, const Figures& f) {
    std::printf("| %s | %d | %.3f | %.3f | %d | %.1f | %.2f |\n", name, f.mixes, f.hub(), f.never(n), f.broken,
                f.tempoPairs ? f.tempoSteps / f.tempoPairs : 0.0,
                f.loudnessPairs ? f.loudnessSteps / f.loudnessPairs : 0.0);
  };
  row("ours", m.ours);
  row("peer", m.peer);
  row("ours, mixes recorded one after another", m.history);
  Share all;
  for (const auto& [package, share] : m.history.of10) all.same += share.same, all.all += share.all;
  std::printf("(ours, recorded one after another: same style of 10 %.2f over all seeds)\n", all.value());
}

// The mean share over the packages.
double meanShare(const Corpus& corpus, const std::map<std::string, Share>& shares) {
  double sum = 0;
  for (const std::string& package : corpus.packages) sum += shares.at(package).value();
  return sum / static_cast<double>(corpus.packages.size());
}

// What each part of our mixer's shaping costs or gains: ours with it left out, on
// the same seeds and in the same fold spaces.
void printVariants(const Corpus& corpus, const Measured& m) {
  std::printf("\n| mixer | same style of 5 | of 10 | worst package, ours - peer | most mixes of one song | never "
              "chosen | rules broken | tempo step, BPM | loudness step, LU |\n|---|---|---|---|---|---|---|---|---|\n");
  const std::size_t n = corpus.library.songs.size();
  auto row = [&](const char* name, const Figures& f) {
    double worst = 1e9;
    for (const std::string& package : corpus.packages) {
      worst = std::min({worst, f.of5.at(package).value() - m.peer.of5.at(package).value(),
                        f.of10.at(package).value() - m.peer.of10.at(package).value()});
    }
    std::printf("| %s | %.3f | %.3f | %+.2f | %.3f | %.3f | %d | %.1f | %.2f |\n", name, meanShare(corpus, f.of5),
                meanShare(corpus, f.of10), worst, f.hub(), f.never(n), f.broken,
                f.tempoPairs ? f.tempoSteps / f.tempoPairs : 0.0,
                f.loudnessPairs ? f.loudnessSteps / f.loudnessPairs : 0.0);
  };
  row("ours", m.ours);
  const std::vector<Variant> all = variants();
  for (std::size_t i = 0; i < all.size(); ++i) row(all[i].name, m.variants[i]);
  row("peer", m.peer);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings = parse(argc, argv);
  std::string real = settings.real.empty() ? bench::realCorpus() : settings.real;
  fs::path dir = fs::temp_directory_path() / ("mix-purity-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  Corpus corpus;
  bool ok = !real.empty() &&
            loadCorpus(real, settings.catalog.empty() ? (dir / "real.db").string() : settings.catalog, settings.jobs,
                       &corpus);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!ok) {
    std::fprintf(stderr, "mix_purity_bench: could not fetch, analyse or read the corpus\n");
    return 1;
  }
  std::printf("%zu songs of %zu packages analysed by both mixers (ours only: %zu, the peer only: %zu)\n",
              corpus.library.songs.size(), corpus.packages.size(), corpus.oursOnly, corpus.peerOnly);
  const std::map<std::string, songlib::MixSpace> spaces = foldSpaces(corpus, settings);
  const Measured measured = measure(corpus, spaces);
  std::printf("\n%s\n", settings.spaceInCode  ? "The mixer's own space in every fold (fitted on every package: not "
                                                 "evidence)."
                        : settings.fitWeights ? "Each package measured with the weights of the features fitted without it."
                                              : "Each package measured in the space whitened without it.");
  const Summary s = printPackages(corpus, measured);
  printMixers(corpus, measured);
  printVariants(corpus, measured);
  const std::size_t n = corpus.library.songs.size();
  const bool goals = s.of5Ours >= s.of5Peer + kGoalGainOf5 && s.of10Ours >= s.of10Peer + kGoalGainOf10 &&
                     s.worstGap >= -kGoalWorstShortfall && measured.ours.hub() <= kGoalHubShare &&
                     measured.ours.never(n) < kGoalNeverChosen && measured.ours.broken == 0 &&
                     measured.history.broken == 0;
  std::printf("\ngoals (mean over packages: of 5 ours >= peer + %.2f, of 10 ours >= peer + %.2f; no package more than "
              "%.2f below the peer; no song in more than %.0f%% of the mixes; under %.0f%% never chosen; no rule "
              "broken): %s\n",
              kGoalGainOf5, kGoalGainOf10, kGoalWorstShortfall, kGoalHubShare * 100, kGoalNeverChosen * 100,
              goals ? "met" : "not met");
  return goals ? 0 : 1;
}
