// Times whole generator runs on a catalog of 100,000 songs: open the mixer
// system, walk to the last song, mix, write the playlist and the result. Each
// run is a fresh process, so that its peak memory is the run's own.
//
//   generator_bench [SONGS]        builds the catalog in a temporary folder, runs
//                                  the generator three times and prints figures

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/generator_run.h"
#include "bench/process_memory.h"
#include "generator/job_file.h"
#include "generator/song_search.h"
#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/program.h"
#include "songlib/catalog.h"
#include "songlib/songlib_mixer_system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTargetSeconds = 1.0;
constexpr double kTargetMegabytes = 100.0;

const char* const kGenres[] = {"Rock", "Pop", "Jazz", "Blues", "Classical", "Country", "Electronic",
                               "Folk", "Hip-Hop", "Metal", "Reggae", "Soul", "Punk", "Ambient"};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string relPathOf(int i, std::mt19937& random) {
  int artist = static_cast<int>(random() % 8000);
  return "Artist " + std::to_string(artist) + "/Album " + std::to_string(random() % 12) + "/" +
         std::to_string(i % 20 + 1) + " - Song number " + std::to_string(i) + ".mp3";
}

bool buildCatalog(const std::string& path, int songs, std::string* lastRel) {
  std::unique_ptr<songlib::Catalog> catalog;
  std::int64_t root = 0;
  if (!songlib::Catalog::open(path, true, &catalog).ok) return false;
  if (!catalog->addRoot("/srv/music", "\\\\PC\\music", &root).ok) return false;
  std::mt19937 random(42);
  songlib::Transaction transaction(catalog->database());
  for (int i = 1; i <= songs; ++i) {
    songlib::SongRecord song;
    song.rootId = root;
    song.relPath = relPathOf(i, random);
    song.entryPath = songlib::entryPathOf("\\\\PC\\music", song.relPath);
    song.stamp = {4000000 + i, 1600000000LL * 1000000000LL + i};
    song.tags.artist = song.relPath.substr(0, song.relPath.find('/'));
    song.tags.album = song.relPath.substr(0, song.relPath.rfind('/'));
    song.tags.genre = i % 10 == 0 ? "" : kGenres[random() % (sizeof kGenres / sizeof kGenres[0])];
    song.tags.year = 1960 + static_cast<int>(random() % 60);
    song.tags.durationMs = 180000 + static_cast<int>(random() % 120000);
    if (!catalog->saveSong(&song).ok) return false;
    *lastRel = song.relPath;
  }
  return transaction.commit().ok;
}

// Child: the stages of a run, timed one by one.
int runStages(const std::string& matchName, const std::string& catalogPath) {
  songlib::SonglibMixerSystem system(catalogPath);
  std::unique_ptr<generator::Mixer> mixer;
  std::unique_ptr<generator::SongLibrary> library;
  Clock::time_point at = Clock::now();
  system.createMixer(&mixer);
  system.createSongLibrary(&library);
  mixer->setOpenOption(-1);
  mixer->open();
  library->open();
  double open = secondsSince(at);
  at = Clock::now();
  generator::SongSearch walked;
  generator::findSong(*library, *mixer, matchName, &walked);
  double walk = secondsSince(at);
  at = Clock::now();
  generator::SongSearch search;
  library->findByMatchName(*mixer, matchName, &search);
  double lookup = secondsSince(at);
  at = Clock::now();
  std::int32_t count = 0;
  generator::mixSelectedSong(*mixer, &count);
  double mix = secondsSince(at);
  std::fprintf(stderr, "stages %.4f %.4f %.4f %.4f %d %d\n", open, walk, lookup, mix,
               walked.found && search.found ? 1 : 0, count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--run") return bench::runGeneratorOnce(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--stages") return runStages(argv[2], argv[3]);
  int songs = argc > 1 ? std::atoi(argv[1]) : 100000;
  fs::path dir = fs::temp_directory_path() / ("generator-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  std::string catalogPath = (dir / "songlib.db").string();
  std::string lastRel;
  Clock::time_point start = Clock::now();
  if (!buildCatalog(catalogPath, songs, &lastRel)) {
    std::fprintf(stderr, "could not build the catalog\n");
    return 1;
  }
  std::printf("catalog of %d songs built in %.1f s (%.1f MB on disk)\n", songs, secondsSince(start),
              static_cast<double>(fs::file_size(catalogPath)) / 1e6);
  std::string matchName = lastRel;
  for (char& c : matchName) c = c == '/' ? '\\' : c;
  std::string jobPath = (dir / "pl.txt").string();
  generator::GeneratorJob job{"song", matchName, (dir / "out.m3u").string(), (dir / "plresult.txt").string()};
  generator::writeGeneratorJobFile(platform::systemFileSystem(), jobPath, job);

  std::string self = platform::executablePath();
  double worstSeconds = 0, worstMegabytes = 0;
  for (int run = 1; run <= 3; ++run) {
    double seconds = 0, megabytes = 0;
    Clock::time_point processStart = Clock::now();
    platform::systemProcessRunner().runAndWait({self, {"--run", jobPath, catalogPath}, [&](const std::string& line) {
      if (std::sscanf(line.c_str(), "figures %lf %lf", &seconds, &megabytes) != 2) std::printf("%s\n", line.c_str());
    }});
    double processSeconds = secondsSince(processStart);
    std::string result;
    platform::systemFileSystem().readFile(job.resultPath, &result);
    std::printf("run %d: %.3f s in the run (%.3f s with process start), peak %.1f MB, result %s", run, seconds,
                processSeconds, megabytes, result.c_str());
    worstSeconds = std::max(worstSeconds, seconds);
    worstMegabytes = std::max(worstMegabytes, megabytes);
  }
  platform::systemProcessRunner().runAndWait({self, {"--stages", matchName, catalogPath}, [](const std::string& line) {
    double open = 0, walk = 0, lookup = 0, mix = 0;
    int found = 0, count = 0;
    if (std::sscanf(line.c_str(), "stages %lf %lf %lf %lf %d %d", &open, &walk, &lookup, &mix, &found, &count) ==
        6) {
      std::printf("stages: open %.3f s, walk %.4f s, lookup %.4f s (found %d; walk/lookup %.1f), mix %.3f s (%d entries)\n",
                  open, walk, lookup, found, lookup > 0 ? walk / lookup : 0.0, mix, count);
    }
  }});
  std::printf("worst run: %.3f s = %.2f of the %.0f s target; peak %.1f MB = %.2f of the %.0f MB target\n",
              worstSeconds, worstSeconds / kTargetSeconds, kTargetSeconds, worstMegabytes,
              worstMegabytes / kTargetMegabytes, kTargetMegabytes);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return worstSeconds < kTargetSeconds && worstMegabytes < kTargetMegabytes ? 0 : 1;
}
