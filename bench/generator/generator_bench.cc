// The generator on large catalogs: whole runs of the real Vorblend program, each
// beside the sqlite3 command selecting the columns its mix reads of every song,
// in pairs, with the time and the peak memory of each process.
//
//   generator_bench [SONGS] [ROUNDS] [DIR]
//                                      builds two catalogs of SONGS songs (100,000)
//                                      in a temporary folder (or in DIR, kept and
//                                      used again), one known by its tags only and
//                                      one analysed, and runs ROUNDS (5) pairs on
//                                      each; exit 0 when the goals are met
//   generator_bench --stages MATCH DB  the stages of one run, timed one by one

#include <sys/resource.h>  // rusage
#include <sys/wait.h>      // wait4()
#include <fcntl.h>         // open()
#include <unistd.h>        // fork(), execv(), dup2()

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "generator/job_file.h"
#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/program.h"
#include "songlib/analysis/feature_space.h"
#include "songlib/catalog.h"
#include "songlib/catalog_library.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Compared with the largest peak of all the Vorblend runs of a catalog, so one heavy run is enough
// to miss the goal.
constexpr double kGoalMegabytes = 40.0;
// Compared with the median over the pairs of wall time, Vorblend's divided by sqlite3's; the ratio
// of CPU times is only printed.
constexpr double kGoalRatio = 1.2;

const char* const kGenres[] = {"Rock", "Pop", "Jazz", "Blues", "Classical", "Country", "Electronic",
                               "Folk", "Hip-Hop", "Metal", "Reggae", "Soul", "Punk", "Ambient"};

// What the mix reads of every song, as the sqlite3 command selects it.
const char kTagColumns[] =
    "SELECT id, artist_key, album_key, genre_key, year, duration_ms FROM songs WHERE mixable = 1 ORDER BY id;";
// The version and the status 0 have to agree with the rows addFeatures() writes, or sqlite3 would
// select nothing and the floor would be far too low.
const std::string kFeatureColumns = "SELECT song_id, vector FROM features WHERE version = " +
                                    std::to_string(songlib::analysis::kAnalysisVersion) +
                                    " AND status = 0 ORDER BY song_id;";

// The clock is a steady one, so setting the system's time during a run does not disturb the
// figure.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The number i keeps each path unique, whatever folder is drawn: song 45 becomes "6 - Song number
// 45.mp3", as 45 % 20 + 1 = 6.
std::string relPathOf(int i, std::mt19937& random) {
  // Drawn in a statement of its own: two draws within the expression below could happen in either
  // order, and the paths would then depend on the compiler.
  int artist = static_cast<int>(random() % 8000);
  return "Artist " + std::to_string(artist) + "/Album " + std::to_string(random() % 12) + "/" +
         std::to_string(i % 20 + 1) + " - Song number " + std::to_string(i) + ".mp3";
}

// Takes five draws from random, or four for every tenth song, which gets no genre. measure()
// replays this sequence to learn the last path, so a draw added, removed or moved here changes all
// songs after it.
songlib::SongRecord songOf(int i, std::int64_t root, std::mt19937& random) {
  songlib::SongRecord song;
  song.rootId = root;
  song.relPath = relPathOf(i, random);
  song.entryPath = songlib::entryPathOf("\\\\PC\\music", song.relPath);
  // The LL suffixes make the product 64 bits wide; 1.6e18 would overflow an int. Adding i gives
  // every song a stamp of its own.
  song.stamp = {4000000 + i, 1600000000LL * 1000000000LL + i};
  song.tags.title = "Song number " + std::to_string(i);
  song.tags.artist = song.relPath.substr(0, song.relPath.find('/'));
  // Everything before the last slash, so the album keeps its artist's folder ("Artist 17/Album 3")
  // and the albums numbered 3 of two artists stay distinct.
  song.tags.album = song.relPath.substr(0, song.relPath.rfind('/'));
  song.tags.genre = i % 10 == 0 ? "" : kGenres[random() % (sizeof kGenres / sizeof kGenres[0])];
  song.tags.year = 1960 + static_cast<int>(random() % 60);
  song.tags.durationMs = 180000 + static_cast<int>(random() % 120000);
  return song;
}

// Features as an analysis would store them: every song's vector, then the
// library's statistics.
songlib::Status addFeatures(songlib::Catalog& catalog, const std::vector<std::int64_t>& ids, std::mt19937& random) {
  songlib::Database& db = catalog.database();
  songlib::Statement write, mark;
  // From here on status carries the first failure: each later database step runs only while it is
  // ok, and the caller gets that first error.
  songlib::Status status = db.prepare("INSERT INTO features(song_id, version, status, vector) VALUES(?, ?, 0, ?)", &write);
  if (status.ok) status = db.prepare("UPDATE songs SET analysis_version = ? WHERE id = ?", &mark);
  std::normal_distribution<float> spread(0.0f, 1.0f);
  std::vector<songlib::analysis::FeatureVector> vectors;
  for (std::int64_t id : ids) {
    songlib::analysis::FeatureVector vector;
    for (float& value : vector.values) value = spread(random);
    vectors.push_back(vector);
    if (status.ok) {
      status = write.bind(1, id).bind(2, std::int64_t{songlib::analysis::kAnalysisVersion})
                   .bindBlob(3, songlib::analysis::encodeFeatures(vector)).run();
    }
    // The parameters are in the other order than in the insert above: the version is 1 and the id
    // is 2.
    if (status.ok) status = mark.bind(1, std::int64_t{songlib::analysis::kAnalysisVersion}).bind(2, id).run();
  }
  if (status.ok) status = catalog.saveFeatureStatistics(songlib::analysis::computeStatistics(vectors));
  return status;
}

// Fills a new catalog within a single transaction, features included, and returns false at the
// first step that fails. The same number of songs gives the same songs each time, because the
// generator's seed is fixed.
bool buildCatalog(const std::string& path, int songs, bool analysed, std::string* lastRel) {
  std::unique_ptr<songlib::Catalog> catalog;
  std::int64_t root = 0;
  if (!songlib::Catalog::open(path, true, &catalog).ok) return false;
  if (!catalog->addRoot("/srv/music", "\\\\PC\\music", &root).ok) return false;
  // The seed must equal that of lastRandom in measure(), which works out the last song's path
  // without opening the catalog.
  std::mt19937 random(42);
  songlib::Transaction transaction(catalog->database());
  std::vector<std::int64_t> ids;
  for (int i = 1; i <= songs; ++i) {
    songlib::SongRecord song = songOf(i, root, random);
    if (!catalog->saveSong(&song).ok) return false;
    // songOf() leaves the id unset; it is there only after saveSong(), and addFeatures() needs it
    // to tie each vector to its song.
    ids.push_back(song.id);
    *lastRel = song.relPath;
  }
  if (analysed && !addFeatures(*catalog, ids, random).ok) return false;
  return transaction.commit().ok;
}

// What runProcess() measured of one child. ok stays false when the child could not be started or
// waited for, ended by a signal or exited with anything but 0.
struct ProcessFigures {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system
  double peakMegabytes = 0;
  bool ok = false;
};

// Runs program with its arguments, standard output and error to /dev/null, and
// measures it as a whole process.
ProcessFigures runProcess(const std::vector<std::string>& command) {
  // The pointers lead into command's own strings, which outlive the call. The array is built
  // before the fork, so the child has only system calls left to make.
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  // Taken before the fork, so the cost of starting the process counts as well, for Vorblend and
  // sqlite3 alike.
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    // Reached only when execv() failed. _exit() leaves the stdio buffers copied from the parent
    // unflushed, so no output appears twice, and 127 makes ok false.
    _exit(127);
  }
  ProcessFigures figures;
  int status = 0;
  rusage usage{};
  // wait4() reports the usage of this one child, where getrusage() would give figures gathered
  // over all children waited for so far.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return figures;
  figures.seconds = secondsSince(start);
  // Linux gives ru_maxrss in kilobytes: 40960 becomes 40.0, exactly the goal.
  figures.peakMegabytes = usage.ru_maxrss / 1024.0;
  figures.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return figures;
}

// Needs at least one value, which main() ensures by raising rounds to 1 or more. For an even count
// it takes the upper of the middle two: index 2 of 4. The copy leaves the caller's order alone.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// ROUNDS pairs of a Vorblend run and the sqlite3 floor, alternating so that the
// machine's load weighs on both alike. true when the goals are met.
bool measure(const char* name, const std::string& dir, int songs, bool analysed, int rounds) {
  std::string catalogPath = dir + "/" + name + ".db";
  std::string lastRel = "last.mp3";
  Clock::time_point start = Clock::now();
  std::mt19937 lastRandom(42);
  // Replays the whole of songOf() and not just the path, since its other draws move the generator
  // too. The root takes no part in the draws, so 0 will do. This finds the song to match even when
  // a kept catalog is not built again.
  for (int i = 1; i <= songs; ++i) lastRel = songOf(i, 0, lastRandom).relPath;
  if (!fs::exists(catalogPath) && !buildCatalog(catalogPath, songs, analysed, &lastRel)) {
    std::fprintf(stderr, "could not build the catalog %s\n", catalogPath.c_str());
    return false;
  }
  std::string matchName = lastRel;
  // The job names the song with backslashes, as the catalog's entry paths under \\PC\music have
  // them.
  for (char& c : matchName) c = c == '/' ? '\\' : c;
  std::string jobPath = dir + "/pl.txt";
  generator::GeneratorJob job{"song", matchName, dir + "/out.m3u", dir + "/plresult.txt"};
  generator::writeGeneratorJobFile(platform::systemFileSystem(), jobPath, job);
  // Vorblend is expected in the same folder as this bench's own executable.
  std::string vorblend = (fs::path(platform::executablePath()).parent_path() / "Vorblend").string();

  std::vector<double> runs, floors, ratios, cpuRatios;
  double peak = 0, floorPeak = 0;
  bool success = true;
  for (int round = 0; round < rounds; ++round) {
    ProcessFigures run = runProcess({vorblend, "--db=" + catalogPath, jobPath});
    std::string result;
    platform::systemFileSystem().readFile(job.resultPath, &result);
    // A run counts only when it exited 0 and its result file begins with "success". A failed one
    // does not stop the rounds; it is noted in the printed line and misses the goal.
    success = success && run.ok && result.rfind("success", 0) == 0;
    ProcessFigures floor = runProcess({"/usr/bin/sqlite3", catalogPath, analysed ? kFeatureColumns : kTagColumns});
    // Without a floor there is nothing to divide by, so this ends the measurement at once.
    if (!floor.ok) {
      std::fprintf(stderr, "sqlite3 did not run (scripts/setup.sh installs it)\n");
      return false;
    }
    runs.push_back(run.seconds);
    floors.push_back(floor.seconds);
    // Divided pair by pair, before any median: a slow moment that hits both halves of a pair
    // mostly cancels out. 0.30 s beside 0.25 s gives 1.20, just at the goal.
    ratios.push_back(run.seconds / floor.seconds);
    cpuRatios.push_back(run.cpuSeconds / floor.cpuSeconds);
    peak = std::max(peak, run.peakMegabytes);
    floorPeak = std::max(floorPeak, floor.peakMegabytes);
  }
  double ratio = median(ratios);
  std::printf("%-9s %7d songs (built in %4.1f s, %5.1f MB): Vorblend %.3f s (max %.3f), peak %5.1f MB; "
              "sqlite3 %.3f s, peak %4.1f MB; ratio %.2f (pairs %.2f-%.2f), of CPU time %.2f (%.2f-%.2f)%s\n",
              name, songs, secondsSince(start), static_cast<double>(fs::file_size(catalogPath)) / 1e6, median(runs),
              *std::max_element(runs.begin(), runs.end()), peak, median(floors), floorPeak, ratio,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              median(cpuRatios), *std::min_element(cpuRatios.begin(), cpuRatios.end()),
              *std::max_element(cpuRatios.begin(), cpuRatios.end()), success ? "" : " (a run did not succeed!)");
  return success && peak <= kGoalMegabytes && ratio <= kGoalRatio;
}

// Child: the stages of a run, timed one by one.
int runStages(const std::string& matchName, const std::string& catalogPath) {
  // Runs in this process instead of a child, and the clock is read anew before each stage so that
  // none includes another. The order is fixed: the mix needs the song that the lookup filled in.
  songlib::CatalogLibrary library(catalogPath, false);
  Clock::time_point at = Clock::now();
  library.open();
  double open = secondsSince(at);
  at = Clock::now();
  songlib::FoundSong song;
  library.findSong(matchName, &song);
  double lookup = secondsSince(at);
  at = Clock::now();
  std::vector<songlib::MixEntry> entries;
  library.mixAround(song, songlib::MixSettings(), &entries);
  double mix = secondsSince(at);
  std::printf("stages: open %.4f s, lookup %.4f s (found %d), mix %.4f s (%zu entries)\n", open, lookup,
              song.finding == songlib::SongFinding::kFound ? 1 : 0, mix, entries.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--stages") return runStages(argv[2], argv[3]);
  int songs = argc > 1 ? std::atoi(argv[1]) : 100000;
  // At least one round, as the medians and the extremes need a value.
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  bool kept = argc > 3;
  // The random suffix keeps two benches running at once out of each other's temporary folder.
  fs::path dir = kept ? fs::path(argv[3])
                      : fs::temp_directory_path() / ("generator-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  std::printf("Vorblend runs against sqlite3 selecting what the mix reads of every song; median of %d pairs "
              "(goals: peak <= %.0f MB, ratio <= %.1f)\n",
              rounds, kGoalMegabytes, kGoalRatio);
  bool met = measure("tags", dir.string(), songs, false, rounds);
  // measure() stands before "&& met" so that the analysed catalog is measured even when the first
  // one missed its goals.
  met = measure("analysed", dir.string(), songs, true, rounds) && met;
  std::error_code ignored;
  // With an error code remove_all() does not throw when a file cannot be removed, so a failed
  // clean-up leaves the exit code to the goals. A folder given as DIR is kept.
  if (!kept) fs::remove_all(dir, ignored);
  return met ? 0 : 1;
}
