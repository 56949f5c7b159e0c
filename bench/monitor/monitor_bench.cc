// Times one poll pass of the monitoring loop over 1,000, 10,000 and 100,000 real
// files beside a bare loop of stat calls over the same files, and prints the
// ratio and the memory the monitor takes.
#include <sys/stat.h>  // stat(), utimensat()
#include <fcntl.h>     // AT_FDCWD

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/process_memory.h"
#include "core/context.h"
#include "core/event_log.h"
#include "monitor/file_discovery.h"
#include "monitor/monitor.h"
#include "monitor/monitoring_loop.h"
#include "platform/access_probe.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/network.h"
#include "platform/process.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kFilesPerDirectory = 1000;
constexpr int kRounds = 7;

// n files in directories of kFilesPerDirectory, with access times a second apart.
void buildTree(const std::string& base, int n) {
  for (int i = 0; i < n; ++i) {
    std::string dir = base + "/player" + std::to_string(i / kFilesPerDirectory);
    if (i % kFilesPerDirectory == 0) std::filesystem::create_directories(dir);
    std::string path = dir + "/track" + std::to_string(i) + ".mp3";
    std::ofstream(path) << "x";
    timespec times[2] = {{1000000000 + i, 0}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

template <typename Body>
double medianSeconds(std::vector<double>* samples, Body body) {
  auto start = std::chrono::steady_clock::now();
  body();
  samples->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::vector<double> sorted = *samples;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

void measure(int n) {
  testing_support::TempDir dir;
  buildTree(dir.path(), n);

  platform::Clock& clock = platform::systemClock();
  platform::FileSystem& files = platform::systemFileSystem();
  core::EventLog log(clock, files);  // no file, no view: lines go nowhere
  std::unique_ptr<platform::AccessProbe> probe = platform::createAccessProbe();
  core::WatcherContext ctx({clock, files, *probe, platform::systemNetwork(), platform::systemProcessRunner()}, log);
  ctx.settings.BaseMonitorDir = dir.path();
  ctx.settings.AccessTimeFullPassInterval = 0;  // every pass probes every file

  long rssBefore = bench::processStatusKb("VmRSS");
  auto monitor = std::make_unique<monitor::Monitor>(ctx);
  monitor::createMonitoredFileList(*monitor);
  monitor::checkMonitoredFileExistence(*monitor);
  monitor::initAccessTimes(*monitor);
  monitor::monitorPass(*monitor);
  long rssAfter = bench::processStatusKb("VmRSS");

  std::vector<double> statSamples;
  std::vector<double> passSamples;
  double statTime = 0;
  double passTime = 0;
  long failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The table's own walk hands out the paths: a copy of 100,000 paths would
    // weigh on the memory figure, and the walk costs next to nothing.
    statTime = medianSeconds(&statSamples, [&] {
      struct stat info {};
      monitor->table.rewind();
      while (const char* path = monitor->table.next()) failures += stat(path, &info) != 0;
    });
    passTime = medianSeconds(&passSamples, [&] { monitor::monitorPass(*monitor); });
  }
  std::printf("%8d  %10.2f  %10.2f  %6.2f  %10.1f  %10.1f  %s\n", n, passTime * 1e3, statTime * 1e3,
              passTime / statTime, monitor->table.bytesUsed() / 1048576.0, (rssAfter - rssBefore) / 1024.0,
              failures == 0 && monitor->table.count() == n ? "" : "(files missing!)");
}

}  // namespace

int main() {
  std::printf("one poll pass against a loop of stat calls over the same files (median of %d)\n", kRounds);
  std::printf("%8s  %10s  %10s  %6s  %10s  %10s\n", "files", "pass ms", "stat ms", "ratio", "table MB",
              "RSS +MB");
  for (int n : {1000, 10000, 100000}) measure(n);
  std::printf("peak RSS of the whole run: %.1f MB\n", bench::processStatusKb("VmHWM") / 1024.0);
  return 0;
}
