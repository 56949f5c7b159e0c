// Bench of `songlib scan` against its floor, a bare TagLib walk of the same files:
// list the folders, stat each file (size and modification time) and read the same
// tags and audio properties with TagLib, nothing else. Both run as whole processes
// in turn (scan, walk, scan, walk, ...), the scan each time into a fresh catalog
// with the folder as its one root; the figures are the medians and the median of
// the ratios pair by pair, so the two see the same machine.
//
//   scan_bench [--files N] [--rounds N] [--dir DIR] [--songlib PROGRAM]
//   scan_bench --walk FOLDER      the floor alone (what the bench runs)
//
// Without DIR/music the files are made first with make_files.sh (default 2,000).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Settings {
  int files = 2000;
  int rounds = 7;
  int threads = 8;
  std::string dir = SCAN_DEFAULT_DIR;
  std::string songlib = SONGLIB_PROGRAM;
};

// What TagLib gives of one file, folded into a number so that nothing is left unread.
long readTags(const fs::path& path) {
  TagLib::FileStream stream(path.c_str(), true);  // only to read, as songlib does
  TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
  if (file.isNull() || file.audioProperties() == nullptr) return -1;
  const TagLib::Tag* tag = file.tag();
  return static_cast<long>(tag->title().to8Bit(true).size() + tag->artist().to8Bit(true).size() +
                           tag->album().to8Bit(true).size() + tag->genre().to8Bit(true).size() + tag->year() +
                           tag->track()) +
         file.audioProperties()->lengthInMilliseconds();
}

/// The floor: every regular file below folder listed and stat'ed, then read by
/// TagLib on threads threads, each taking the next unread file.
int walk(const std::string& folder, int threads) {
  std::vector<fs::path> paths;
  long checksum = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    checksum += static_cast<long>(entry.file_size()) + entry.last_write_time().time_since_epoch().count() % 7;
    paths.push_back(entry.path());
  }
  std::atomic<std::size_t> next{0};
  std::atomic<long> files{0}, sum{0};
  auto readAll = [&] {
    for (std::size_t i; (i = next++) < paths.size();) {
      long value = readTags(paths[i]);
      if (value < 0) continue;
      sum += value;
      ++files;
    }
  };
  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back(readAll);
  readAll();
  for (std::thread& worker : workers) worker.join();
  std::printf("%ld files read on %d threads (checksum %ld)\n", files.load(), threads, checksum + sum.load());
  return files > 0 ? 0 : 1;
}

struct Run {
  double wall = 0;
  double cpu = 0;
  int status = -1;
};

/// Runs the program with its output thrown away; wall and CPU seconds of the child.
Run runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void printRow(const char* label, const std::vector<double>& values) {
  std::printf("%-34s %.3f  (%.3f to %.3f)\n", label, median(values), *std::min_element(values.begin(), values.end()),
              *std::max_element(values.begin(), values.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--walk") return walk(argv[2], std::max(1, std::atoi(argv[3])));
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--files") settings.files = std::max(1, std::atoi(argv[i + 1]));
    else if (name == "--rounds") settings.rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (name == "--threads") settings.threads = std::max(1, std::atoi(argv[i + 1]));
    else if (name == "--dir") settings.dir = argv[i + 1];
    else if (name == "--songlib") settings.songlib = argv[i + 1];
  }
  const std::string music = settings.dir + "/music";
  if (!fs::exists(music)) {
    const std::string command = std::string("'") + SCAN_FILES_SCRIPT + "' " + std::to_string(settings.files) +
                                " '" + settings.dir + "'";
    std::printf("making files: %s\n", command.c_str());
    if (std::system(command.c_str()) != 0) return 1;
  }
  const std::string songlib = settings.songlib;
  const std::string empty = settings.dir + "/empty.db", catalog = settings.dir + "/scan.db";
  fs::remove(empty);
  if (runProgram({songlib, "--db", empty, "root", "add", music, "\\\\PC\\music"}).status != 0) {
    std::fprintf(stderr, "could not make a catalog with %s\n", songlib.c_str());
    return 1;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string threads = std::to_string(settings.threads);
  std::vector<double> scanWall, scanCpu, walkWall, walkCpu, wallRatio, cpuRatio, startCpu;
  runProgram({self, "--walk", music, threads});  // warms the file cache
  for (int round = 0; round < settings.rounds; ++round) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(catalog + suffix);
    fs::copy_file(empty, catalog);
    const Run scan = runProgram({songlib, "--db", catalog, "scan", "--jobs", threads});
    const Run floor = runProgram({self, "--walk", music, threads});
    const Run start = runProgram({songlib, "--help"});
    if (scan.status != 0 || floor.status != 0) {
      std::fprintf(stderr, "a run failed (scan %d, walk %d)\n", scan.status, floor.status);
      return 1;
    }
    scanWall.push_back(scan.wall);
    scanCpu.push_back(scan.cpu);
    walkWall.push_back(floor.wall);
    walkCpu.push_back(floor.cpu);
    wallRatio.push_back(scan.wall / floor.wall);
    cpuRatio.push_back(scan.cpu / floor.cpu);
    startCpu.push_back(start.cpu);
  }
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(music)) files += entry.is_regular_file();
  std::printf("%zu files in %s, %d rounds; medians (min to max)\n", files, music.c_str(), settings.rounds);
  printRow("songlib scan, wall s:", scanWall);
  printRow("bare TagLib walk, wall s:", walkWall);
  printRow("scan / walk, wall time:", wallRatio);
  printRow("songlib scan, CPU s:", scanCpu);
  printRow("bare TagLib walk, CPU s:", walkCpu);
  printRow("scan / walk, CPU time:", cpuRatio);
  printRow("songlib's own start (--help), CPU s:", startCpu);
  return 0;
}
