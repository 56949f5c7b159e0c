// The mixer on a real library and on a large one:
//  - a corpus of synthetic songs in four styles with tag noise (make_corpus.sh),
//    entered with the songlib program (root add, scan, analyse);
//  - neighbour purity: the share of each song's 10 nearest songs that are of its
//    own style, for the feature mixer's distance and the tag mixer's ranking, and
//    the same share among the songs of each song's mix of 11;
//  - the speed-up of `songlib analyse` on all cores against one worker;
//  - whole generator runs on a catalog of 100,000 songs with random feature vectors,
//    seeds with and without features.
//
//   mixer_bench [--per-style N] [--corpus DIR] [--songs N]
//   mixer_bench --build-large SONGS FILE   only builds the large catalog, in FILE

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/generator_run.h"
#include "bench/mixer/corpus_catalog.h"
#include "bench/process_memory.h"
#include "generator/job_file.h"
#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/program.h"
#include "songlib/catalog.h"
#include "songlib/feature_mixer.h"
#include "songlib/mixer_kind.h"
#include "songlib/tag_mixer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using songlib::Catalog;
namespace analysis = songlib::analysis;

// Besides the size of the nearest-song lists, this sets the mix length, which is one more because
// the seed takes the first place. The printed labels carry 10 and 11 as plain text, so a change
// here needs them changed too.
constexpr std::size_t kNeighbours = 10;
// This target and the next decide the exit code: purity may equal its target, while the run time
// must stay strictly below its own.
constexpr double kTargetPurity = 0.95;
constexpr double kTargetRunSeconds = 0.200;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Settings {
  int perStyle = 16;
  std::string corpus = MIXER_DEFAULT_CORPUS;
  int songs = 100000;
};

// The style of each song by its file name (the corpus keeps its songs in one folder).
std::map<std::string, std::string> stylesByFileName(const std::string& corpus) {
  // Keyed by the bare name because the manifest and the catalog hold different paths to the same
  // song; measurePurity cuts its entry paths down to the same key. Of two manifest paths with one
  // file name, the later one wins.
  std::map<std::string, std::string> styles;
  for (const auto& [path, style] : bench::readManifest(corpus)) styles[fs::path(path).filename().string()] = style;
  return styles;
}

// Deletes every stored analysis, so the next run analyses the whole library.
bool forgetAnalysis(const std::string& catalogPath) {
  std::unique_ptr<Catalog> catalog;
  // The rows go and the version drops to 0 in one call. The catalog closes on return, before the
  // next timed run opens it from another process.
  return Catalog::open(catalogPath, false, &catalog).ok &&
         catalog->database().exec("DELETE FROM features; UPDATE songs SET analysis_version = 0").ok;
}

// Returns the wall-clock seconds of one songlib run, process start included, or -1 when the run
// fails. Output is collected and printed after the clock is read, so printing does not count.
double timedAnalysis(const std::string& catalog, const std::vector<std::string>& args) {
  std::vector<std::string> lines;
  Clock::time_point start = Clock::now();
  std::vector<std::string> onCatalog = {"--db", catalog};
  onCatalog.insert(onCatalog.end(), args.begin(), args.end());
  bool ok = bench::run(SONGLIB_PROGRAM, onCatalog, &lines);
  double seconds = secondsSince(start);
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
  return ok ? seconds : -1;
}

// Counts hits and tries by the seed's style, with a running total under the key "all", which
// therefore cannot serve as a style name. Two hits in three tries for one style print as 0.667.
struct Purity {
  std::map<std::string, double> same, count;
  void add(const std::string& style, const std::string& other) {
    double hit = style == other ? 1 : 0;
    // Added even when the hit is 0, so that same has an entry for each key in count and the at()
    // calls below cannot throw.
    same[style] += hit;
    same["all"] += hit;
    count[style] += 1;
    count["all"] += 1;
  }
  // With nothing counted this gives 0 rather than dividing by zero.
  double all() const { return count.count("all") ? same.at("all") / count.at("all") : 0; }
  void print(const char* label) const {
    std::printf("%-44s %.3f  (", label, all());
    for (const auto& [style, n] : count) {
      if (style != "all") std::printf(" %s %.3f", style.c_str(), same.at(style) / n);
    }
    std::printf(" )\n");
  }
};

// Carries out of measurePurity the one purity that main tests; the other three are only printed.
struct CorpusFigures {
  double featurePurity = 0;
};

// Purity of the feature mixer's and the tag mixer's neighbours over the analysed songs.
bool measurePurity(const std::string& catalogPath, const std::map<std::string, std::string>& styleOf,
                   CorpusFigures* figures) {
  std::unique_ptr<Catalog> catalog;
  if (!Catalog::open(catalogPath, false, &catalog).ok) return false;
  std::vector<songlib::FeatureSong> songs;
  std::vector<songlib::TagProfile> profiles;
  std::vector<songlib::WalkEntry> walk;
  analysis::LibraryStatistics statistics;
  bool found = false;
  // Missing statistics fail the measurement as a read error does, since the z-scores below cannot
  // be computed without them.
  if (!catalog->loadFeatureSongs(&songs).ok || !catalog->loadTagProfiles(&profiles).ok ||
      !catalog->loadWalk(&walk).ok || !catalog->featureStatistics(&statistics, &found).ok || !found) {
    return false;
  }
  std::map<std::int32_t, std::string> style;
  for (const songlib::WalkEntry& entry : walk) {
    // Keeps what follows the last backslash: \\PC\music\a.mp3 becomes a.mp3. Without a backslash,
    // npos + 1 wraps to 0 and the whole path is kept.
    std::string name = entry.entryPath.substr(entry.entryPath.rfind('\\') + 1);
    if (styleOf.count(name)) style[entry.id] = styleOf.at(name);
  }
  analysis::FeatureValues weights = analysis::defaultFeatureWeights();
  std::vector<analysis::FeatureValues> z;
  // z runs parallel to songs, so one index serves both in the loops below.
  for (const songlib::FeatureSong& song : songs) z.push_back(analysis::zScore(song.features, statistics));

  Purity featureNearest, tagNearest, featureMixes, tagMixes;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    // The reference stays good although later lookups with [] may insert into the map, because
    // std::map does not move its elements.
    const std::string& own = style[songs[i].id];
    std::vector<std::pair<double, std::int32_t>> others;
    for (std::size_t j = 0; j < songs.size(); ++j) {
      if (j == i) continue;
      // The tag factor scales the distance, so a factor below 1 brings a song nearer. The distance
      // comes first in the pair and so decides the sort; equal distances fall back to the lower
      // id.
      double d = analysis::distance(z[i], z[j], weights) * songlib::tagBonusFactor(songs[i], songs[j]);
      others.emplace_back(d, songs[j].id);
    }
    // A library of ten songs or fewer has fewer than ten others, and partial_sort must not be
    // given a middle beyond the end.
    std::size_t k = std::min(kNeighbours, others.size());
    std::partial_sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(k), others.end());
    for (std::size_t n = 0; n < k; ++n) featureNearest.add(own, style[others[n].second]);

    songlib::MixRequest request{songs[i].id, static_cast<int>(kNeighbours) + 1, 0};
    std::vector<songlib::MixChoice> mix =
        songlib::featureMix(songs, statistics, songlib::defaultMixSpace(), {}, request).choices;
    // Counting starts at 1 to leave out the first choice, the seed, which would always match its
    // own style. The tag loops below do the same.
    for (std::size_t n = 1; n < mix.size(); ++n) featureMixes.add(own, style[mix[n].id]);

    // The tag mixer's ranking around the same seed, over the songs it can mix.
    songlib::TagProfile seed;
    bool known = false;
    catalog->tagProfile(songs[i].id, &seed, &known);
    // Ranks straight from the profiles loaded above, whereas makeMix further down goes through the
    // strategy and the catalog; the two results are counted apart.
    std::vector<std::int32_t> tagged = songlib::idsOf(songlib::tagMix(seed, profiles, request).choices);
    for (std::size_t n = 1; n < tagged.size(); ++n) tagNearest.add(own, style[tagged[n]]);
    songlib::Mix tagMix;
    songlib::createMixStrategy(songlib::MixerKind::kTags)->makeMix(*catalog, request, &tagMix);
    for (std::size_t n = 1; n < tagMix.choices.size(); ++n) tagMixes.add(own, style[tagMix.choices[n].id]);
  }
  std::printf("\n%zu analysed songs, %zu mixable by tags\n", songs.size(), profiles.size());
  featureNearest.print("neighbour purity, feature mixer (10 nearest):");
  tagNearest.print("neighbour purity, tag mixer (10 best):");
  featureMixes.print("mix purity, feature mixer (mixes of 11):");
  tagMixes.print("mix purity, tag mixer (mixes of 11):");
  figures->featurePurity = featureNearest.all();
  return true;
}

// --- the large catalog --------------------------------------------------------

// 100,000 songs; all but every tenth analysed, with random vectors around a few
// centres so that neighbourhoods exist.
bool buildLargeCatalog(const std::string& path, int count, std::string* analysedName, std::string* plainName) {
  std::unique_ptr<Catalog> catalog;
  std::int64_t root = 0;
  if (!Catalog::open(path, true, &catalog).ok || !catalog->addRoot("/srv/music", "\\\\PC\\music", &root).ok) {
    return false;
  }
  // The fixed seed makes repeated runs of one build produce the same library. Names, tags, centres
  // and noise all draw from this one generator, so an added draw shifts everything after it.
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  // Filled while the songs are saved, as an analysis needs the song's id and stamp, and worked
  // through once the songs are committed.
  std::vector<songlib::PendingAnalysis> analysed;
  {
    // One transaction around all the inserts spares a commit for each song.
    songlib::Transaction transaction(catalog->database());
    for (int i = 1; i <= count; ++i) {
      songlib::SongRecord song;
      song.rootId = root;
      // Artists and albums repeat, but the running number in the file name keeps each path unique.
      song.relPath = "Artist " + std::to_string(random() % 8000) + "/Album " + std::to_string(random() % 12) + "/" +
                     std::to_string(i) + " - Song " + std::to_string(i) + ".mp3";
      song.entryPath = songlib::entryPathOf("\\\\PC\\music", song.relPath);
      song.stamp = {4000000 + i, 1600000000LL + i};
      song.tags.title = "Song " + std::to_string(i);
      song.tags.artist = song.relPath.substr(0, song.relPath.find('/'));
      // The album tag keeps the artist folder, as in "Artist 5/Album 3", so albums with the same
      // number by different artists stay apart.
      song.tags.album = song.relPath.substr(0, song.relPath.rfind('/'));
      // Every fifth song has no genre. That takes in every tenth, so the songs left without
      // features have no genre either.
      song.tags.genre = i % 5 == 0 ? "" : "Genre " + std::to_string(random() % 14);
      song.tags.durationMs = 180000 + static_cast<int>(random() % 120000);
      if (!catalog->saveSong(&song).ok) return false;
      std::string name = song.entryPath.substr(std::string("\\\\PC\\music\\").size());
      // Each name is overwritten as the loop goes on, so the last song of each kind becomes the
      // seed: of 100,000 songs, number 100,000 is the plain one and 99,999 the analysed one.
      if (i % 10 == 0) {
        *plainName = name;
      } else {
        analysed.push_back({song.id, "", song.stamp});
        *analysedName = name;
      }
    }
    if (!transaction.commit().ok) return false;
  }
  std::vector<analysis::FeatureVector> vectors;
  for (const songlib::PendingAnalysis& song : analysed) {
    analysis::FeatureVector v;
    int centre = static_cast<int>(random() % 8);
    // Centre 5 gives means of 0, 5 and 10, repeating over the features, with noise of deviation 1
    // on top. Every third feature, from the first, therefore holds noise alone and does not tell
    // the centres apart.
    for (std::size_t f = 0; f < analysis::kFeatureCount; ++f) v[f] = static_cast<float>(centre * (f % 3)) + noise(random);
    bool stored = false;
    if (!catalog->storeAnalysis(song, analysis::AnalysisStatus::ok, v, &stored).ok || !stored) return false;
    vectors.push_back(v);
  }
  // The statistics cover exactly the vectors stored above, so they can only be saved after the
  // loop.
  return catalog->saveFeatureStatistics(analysis::computeStatistics(vectors)).ok;
}

// Writes one job file, then runs it three times, each in a new process of this same program: main
// sees --run and hands over to bench::runGeneratorOnce. Returns the slowest time reported from
// inside the runs.
double worstGeneratorRun(const fs::path& dir, const std::string& catalogPath, const std::string& name,
                         const char* label) {
  std::string jobPath = (dir / "pl.txt").string();
  generator::GeneratorJob job{"song", name, (dir / "out.m3u").string(), (dir / "plresult.txt").string()};
  generator::writeGeneratorJobFile(platform::systemFileSystem(), jobPath, job);
  double worst = 0;
  for (int run = 1; run <= 3; ++run) {
    double seconds = -1, megabytes = 0;
    Clock::time_point processStart = Clock::now();
    platform::systemProcessRunner().runAndWait({platform::executablePath(), {"--run", jobPath, catalogPath},
                                               [&](const std::string& line) {
      // A line holding both figures sets the time and the memory; any other output of the child is
      // passed on to the console.
      if (std::sscanf(line.c_str(), "figures %lf %lf", &seconds, &megabytes) != 2) std::printf("  %s\n", line.c_str());
    }});
    double processSeconds = secondsSince(processStart);
    std::string result, playlist;
    platform::systemFileSystem().readFile(job.resultPath, &result);
    platform::systemFileSystem().readFile(job.playlistPath, &playlist);
    // Counts line ends, so a last line without one is not included.
    std::size_t entries = static_cast<std::size_t>(std::count(playlist.begin(), playlist.end(), '\n'));
    std::printf("%s, run %d: %.3f s in the run (%.3f s with process start), peak %.1f MB, %zu playlist lines, "
                "result %s\n", label, run, seconds, processSeconds, megabytes, entries,
                result.substr(0, result.find('\r')).c_str());
    // The time inside the run is what counts towards the target; process start is only printed.
    worst = std::max(worst, seconds);
  }
  return worst;
}

// Reads flags in pairs with their values. An unknown flag is skipped together with its value, a
// last flag without a value is ignored, and a repeated flag takes its last value.
Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    // With at least 15 songs to a style, a song has 14 others of its own, more than its ten
    // neighbours, so a purity of 1 stays within reach.
    if (flag == "--per-style") settings.perStyle = std::max(15, std::atoi(argv[i + 1]));
    if (flag == "--corpus") settings.corpus = argv[i + 1];
    if (flag == "--songs") settings.songs = std::atoi(argv[i + 1]);
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the ordinary parsing: worstGeneratorRun starts this program again with these
  // arguments, and the child must do the one run instead of the whole bench.
  if (argc == 4 && std::string(argv[1]) == "--run") return bench::runGeneratorOnce(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--build-large") {
    // Only the large catalog, kept at the path given, for looking into by hand.
    std::string analysedName, plainName;
    if (!buildLargeCatalog(argv[3], std::atoi(argv[2]), &analysedName, &plainName)) return 1;
    std::printf("analysed seed %s\nunanalysed seed %s\n", analysedName.c_str(), plainName.c_str());
    return 0;
  }
  Settings settings = parse(argc, argv);
  if (!bench::makeSyntheticCorpus(settings.corpus, settings.perStyle)) {
    std::fprintf(stderr, "could not make the corpus\n");
    return 1;
  }
  // The random suffix keeps benches running at the same time out of each other's catalogs.
  fs::path dir = fs::temp_directory_path() / ("mixer-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  std::string catalog = (dir / "songlib.db").string();
  std::string music = (fs::path(settings.corpus) / "music").string();
  // The order matters: the scan needs the root, and the analyse runs below need the scanned songs.
  if (!bench::runSonglib(catalog, {"root", "add", music, "\\\\PC\\music"}) || !bench::runSonglib(catalog, {"scan"})) {
    std::fprintf(stderr, "could not build the library\n");
    return 1;
  }
  std::printf("songlib analyse --jobs 1:\n");
  double one = timedAnalysis(catalog, {"analyse", "--jobs", "1"});
  // Without this the second run would find the songs already analysed, and its time would say
  // nothing about the speed-up.
  if (!forgetAnalysis(catalog)) return 1;
  std::printf("songlib analyse (all cores):\n");
  double all = timedAnalysis(catalog, {"analyse"});
  // One worker's time over that of all cores: 40 s against 8 s prints 5.00. The speed-up is
  // reported but has no part in the exit code.
  std::printf("analysis: %.2f s on one worker, %.2f s on all cores: speed-up %.2f\n", one, all, one / all);

  CorpusFigures figures;
  // Reads the analysis left by the run on all cores, so it has to follow that run.
  if (!measurePurity(catalog, stylesByFileName(settings.corpus), &figures)) {
    std::fprintf(stderr, "could not read the analysed library\n");
    return 1;
  }
  std::printf("feature purity %.3f = %.2f of the %.2f target\n\n", figures.featurePurity,
              figures.featurePurity / kTargetPurity, kTargetPurity);

  std::string large = (dir / "large.db").string();
  std::string analysedName, plainName;
  Clock::time_point start = Clock::now();
  if (!buildLargeCatalog(large, settings.songs, &analysedName, &plainName)) {
    std::fprintf(stderr, "could not build the large catalog\n");
    return 1;
  }
  std::printf("catalog of %d songs (9 in 10 with features) built in %.1f s (%.1f MB)\n", settings.songs,
              secondsSince(start), static_cast<double>(fs::file_size(large)) / 1e6);
  // The seed picks the mixer: one with features leads to the feature mixer, one without to the tag
  // mixer. Both run on the same catalog, and the slower is held against the target.
  double features = worstGeneratorRun(dir, large, analysedName, "analysed seed (feature mixer)");
  double tags = worstGeneratorRun(dir, large, plainName, "unanalysed seed (tag mixer)");
  double worst = std::max(features, tags);
  // A ratio below 1 meets the target: 0.150 s prints as 0.75.
  std::printf("worst generator run: %.3f s = %.2f of the %.3f s target\n", worst, worst / kTargetRunSeconds,
              kTargetRunSeconds);
  // With an error code, remove_all reports a failed clean-up there instead of throwing, so it does
  // not change the bench's result.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return figures.featurePurity >= kTargetPurity && worst < kTargetRunSeconds ? 0 : 1;
}
