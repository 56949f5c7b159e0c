// How well the mixes keep to the seed's style, on a synthetic corpus in four styles
// (bench/analysis/make_corpus.sh) and on real music labelled by its package
// (scripts/fetch-music-corpus.sh), with every analysed song as the seed:
//  - the same-style share of the songs after the seed in mixes of 5 and of 10, for
//    the tags as they are, for the tags emptied (the sound and the folders alone),
//    for the tag mixer around the seeds it can mix, and for mixes of 10 made one
//    after another into the history as the generator makes them;
//  - the share a random mix would have (the seed's style among the other songs);
//  - hubs: the largest share of the mixes of 10 that one song is in, and the share of
//    the mixable songs that no mix of 10 chose;
//  - every mix checked against the variety rules.
// Prints the table in Markdown. Exit code 0 when the goals hold.
//
//   mix_purity_bench [--synthetic DIR] [--per-style N] [--real DIR | --no-real]
//
// Without --real the real corpus is fetched into its cache when missing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/mixer/corpus_catalog.h"
#include "songlib/catalog.h"
#include "songlib/feature_mixer.h"
#include "songlib/mixer_kind.h"
#include "songlib/tag_mixer.h"
#include "testing/mix_audit.h"

namespace {

namespace fs = std::filesystem;
using songlib::Catalog;
using songlib::Mix;
using songlib::MixRequest;

constexpr double kGoalRealShareOf10 = 0.70;
constexpr double kGoalRealShareOf5 = 0.80;
constexpr double kGoalSyntheticShareOf10 = 0.95;
constexpr double kGoalHubShare = 0.15;
constexpr double kGoalNeverChosen = 0.10;

struct Settings {
  std::string synthetic = MIXER_DEFAULT_CORPUS;
  int perStyle = 32;
  std::string real;
  bool noReal = false;
};

// A copy of the catalog with every tag emptied: the sound and the folders alone.
bool emptyTags(const std::string& from, const std::string& to) {
  std::unique_ptr<Catalog> catalog;
  fs::remove(to);
  if (!Catalog::open(from, false, &catalog).ok || !catalog->database().exec(("VACUUM INTO '" + to + "'").c_str()).ok) {
    return false;
  }
  std::unique_ptr<Catalog> copy;
  return Catalog::open(to, false, &copy).ok &&
         copy->database()
             .exec("UPDATE songs SET title = '', artist = '', album = '', genre = '', year = 0, artist_key = '', "
                   "album_key = '', genre_key = '', mixable = 0; DELETE FROM mix_history")
             .ok;
}

// What a corpus's catalog holds: each song's style, and which songs can be mixed how.
struct Library {
  std::map<std::int32_t, std::string> style;
  std::vector<std::int32_t> analysed;     // mixable by sound
  std::vector<std::int32_t> tagMixable;   // mixable by tags
  std::map<std::int32_t, testing_support::AuditSong> audit;
};

bool loadLibrary(Catalog& catalog, const std::map<std::string, std::string>& manifest, Library* library) {
  std::vector<songlib::WalkEntry> walk;
  std::vector<songlib::FeatureSong> analysed;
  std::vector<songlib::TagProfile> profiles;
  if (!catalog.loadWalk(&walk).ok || !catalog.loadSoundVectors(&analysed).ok ||
      !catalog.loadTagProfiles(&profiles).ok) {
    return false;
  }
  for (const songlib::WalkEntry& entry : walk) library->style[entry.id] = bench::styleOf(manifest, entry.entryPath);
  for (const songlib::FeatureSong& song : analysed) library->analysed.push_back(song.id);
  for (const songlib::TagProfile& profile : profiles) library->tagMixable.push_back(profile.id);
  library->audit = testing_support::auditSongs(catalog);
  return true;
}

// The same-style share a random mix around each seed would have: the share of the
// seed's style among the other candidates.
double randomShare(const Library& library, const std::vector<std::int32_t>& seeds,
                   const std::vector<std::int32_t>& candidates) {
  std::map<std::string, int> perStyle;
  for (std::int32_t id : candidates) ++perStyle[library.style.at(id)];
  double sum = 0;
  for (std::int32_t seed : seeds) {
    sum += static_cast<double>(perStyle[library.style.at(seed)] - 1) / static_cast<double>(candidates.size() - 1);
  }
  return seeds.empty() ? 0 : sum / static_cast<double>(seeds.size());
}

struct Share {
  double same = 0, all = 0;
  void add(bool hit) {
    same += hit ? 1 : 0;
    all += 1;
  }
  double value() const { return all > 0 ? same / all : 0; }
};

// The mixes of one size around every seed, with what they tell.
struct Mixes {
  Share share;
  std::map<std::string, Share> perStyle;
  std::map<std::int32_t, int> chosen;  // mixes each song is in, the seed's own not counted
  int broken = 0;
  int mixes = 0;
};

Mixes mixAround(Catalog& catalog, const Library& library, const std::vector<std::int32_t>& seeds,
                songlib::MixerKind kind, int size, bool record) {
  Mixes result;
  std::unique_ptr<songlib::MixStrategy> mixer = songlib::createMixStrategy(kind);
  for (std::int32_t seed : seeds) {
    Mix mix;
    if (!mixer->makeMix(catalog, MixRequest{seed, size, 0}, &mix).ok) {
      ++result.broken;
      continue;
    }
    ++result.mixes;
    std::vector<std::string> broken = testing_support::brokenRules(mix, seed, library.audit);
    for (const std::string& rule : broken) std::fprintf(stderr, "  mix around song %d: %s\n", seed, rule.c_str());
    result.broken += static_cast<int>(broken.size());
    const std::string& own = library.style.at(seed);
    for (std::size_t i = 1; i < mix.choices.size(); ++i) {
      bool same = library.style.at(mix.choices[i].id) == own;
      result.share.add(same);
      result.perStyle[own].add(same);
      ++result.chosen[mix.choices[i].id];
    }
    if (record) catalog.recordMixHistory(songlib::idsOf(mix.choices));
  }
  return result;
}

struct Row {
  std::string corpus, mixer;
  std::size_t seeds = 0;
  double of5 = -1, of10 = -1, random = 0;
  double hub = -1, never = -1;
  int broken = 0;
};

void hubs(const Mixes& mixes, const std::vector<std::int32_t>& mixable, Row* row) {
  int most = 0, never = 0;
  for (std::int32_t id : mixable) {
    auto found = mixes.chosen.find(id);
    int n = found == mixes.chosen.end() ? 0 : found->second;
    most = std::max(most, n);
    if (n == 0) ++never;
  }
  row->hub = mixes.mixes ? static_cast<double>(most) / mixes.mixes : 0;
  row->never = mixable.empty() ? 0 : static_cast<double>(never) / static_cast<double>(mixable.size());
}

std::string figure(double value) {
  if (value < 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

void printPerStyle(const char* label, const Mixes& mixes) {
  std::printf("  %s:", label);
  for (const auto& [style, share] : mixes.perStyle) std::printf(" %s %.2f", style.c_str(), share.value());
  std::printf("\n");
}

// The rows of one corpus: tags as they are, tags emptied, the tag mixer, the history.
bool measureCorpus(const std::string& name, const std::string& corpus, const fs::path& dir, std::vector<Row>* rows) {
  std::map<std::string, std::string> manifest = bench::readManifest(corpus);
  std::string tagged = (dir / (name + ".db")).string();
  std::string untagged = (dir / (name + "-untagged.db")).string();
  if (manifest.empty() || !bench::buildCatalog(corpus, tagged) || !emptyTags(tagged, untagged)) return false;
  struct Variant {
    const char* mixer;
    std::string path;
    songlib::MixerKind kind;
    bool tagSeeds;
    bool record;
  } variants[] = {
      {"sound, tags as they are", tagged, songlib::MixerKind::kLibraryDefault, false, false},
      {"sound, tags emptied", untagged, songlib::MixerKind::kLibraryDefault, false, false},
      {"tags, around tagged seeds", tagged, songlib::MixerKind::kTags, true, false},
      {"sound, mixes recorded one after another", tagged, songlib::MixerKind::kLibraryDefault, false, true},
  };
  for (const Variant& variant : variants) {
    std::unique_ptr<Catalog> catalog;
    Library library;
    if (!Catalog::open(variant.path, false, &catalog).ok || !loadLibrary(*catalog, manifest, &library)) return false;
    const std::vector<std::int32_t>& seeds = variant.tagSeeds ? library.tagMixable : library.analysed;
    Row row{name, variant.mixer, seeds.size()};
    row.random = randomShare(library, seeds, seeds);
    if (variant.record) {
      // The generator's order: one seed after another, each mix into the history.
      std::vector<std::int32_t> order = seeds;
      std::shuffle(order.begin(), order.end(), std::mt19937(11));
      Mixes mixes = mixAround(*catalog, library, order, variant.kind, 10, true);
      row.of10 = mixes.share.value();
      row.broken = mixes.broken;
      hubs(mixes, seeds, &row);
      catalog->database().exec("DELETE FROM mix_history");
    } else {
      Mixes of5 = mixAround(*catalog, library, seeds, variant.kind, 5, false);
      Mixes of10 = mixAround(*catalog, library, seeds, variant.kind, 10, false);
      row.of5 = of5.share.value();
      row.of10 = of10.share.value();
      row.broken = of5.broken + of10.broken;
      hubs(of10, seeds, &row);
      std::printf("%s, %s, mixes of 10 by style:\n", name.c_str(), variant.mixer);
      printPerStyle("same-style share", of10);
    }
    rows->push_back(row);
  }
  return true;
}

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    bool value = i + 1 < argc;
    if (flag == "--no-real") settings.noReal = true;
    if (flag == "--synthetic" && value) settings.synthetic = argv[++i];
    if (flag == "--per-style" && value) settings.perStyle = std::max(4, std::atoi(argv[++i]));
    if (flag == "--real" && value) settings.real = argv[++i];
  }
  return settings;
}

bool goalsHold(const std::vector<Row>& rows) {
  bool ok = true;
  for (const Row& row : rows) {
    bool sound = row.mixer.rfind("sound", 0) == 0;
    if (row.broken > 0) ok = false;
    if (sound && (row.hub > kGoalHubShare || row.never >= kGoalNeverChosen)) ok = false;
    if (row.mixer != "sound, tags as they are") continue;
    if (row.corpus == "synthetic" && row.of10 < kGoalSyntheticShareOf10) ok = false;
    if (row.corpus == "real" && (row.of10 < kGoalRealShareOf10 || row.of5 < kGoalRealShareOf5)) ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings = parse(argc, argv);
  fs::path dir = fs::temp_directory_path() / ("mix-purity-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  std::vector<Row> rows;
  bool ok = bench::makeSyntheticCorpus(settings.synthetic, settings.perStyle) &&
            measureCorpus("synthetic", settings.synthetic, dir, &rows);
  if (ok && !settings.noReal) {
    std::string real = settings.real.empty() ? bench::realCorpus() : settings.real;
    ok = !real.empty() && measureCorpus("real", real, dir, &rows);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!ok) {
    std::fprintf(stderr, "mix_purity_bench: could not make or measure a corpus\n");
    return 1;
  }
  std::printf("\n| corpus | mixer | seeds | same style, mix of 5 | of 10 | random | most mixes of one song | "
              "never chosen | rules broken |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %s | %zu | %s | %s | %s | %s | %s | %d |\n", row.corpus.c_str(), row.mixer.c_str(),
                row.seeds, figure(row.of5).c_str(), figure(row.of10).c_str(), figure(row.random).c_str(),
                figure(row.hub).c_str(), figure(row.never).c_str(), row.broken);
  }
  bool goals = goalsHold(rows);
  std::printf("\ngoals (real: %.2f of 10, %.2f of 5; synthetic %.2f of 10; no song in more than %.0f%% of the mixes, "
              "under %.0f%% never chosen; no rule broken): %s\n",
              kGoalRealShareOf10, kGoalRealShareOf5, kGoalSyntheticShareOf10, kGoalHubShare * 100,
              kGoalNeverChosen * 100, goals ? "met" : "not met");
  return goals ? 0 : 1;
}
