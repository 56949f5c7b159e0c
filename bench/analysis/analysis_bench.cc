// Bench of the song analysis on a synthetic corpus of four styles: how well the
// feature distance keeps songs of one style together, how the analysis time compares
// with decoding alone, how it scales over cores, and the memory of one worker.
//
//   analysis_bench [--corpus DIR] [--per-style N] [--workers N] [--rounds N]
//   analysis_bench --vectors FILE...   each file's analysis, one line a file
//
// Times are CPU seconds of the analysing thread, decoding alone and analysis in turn
// for N rounds (default 3), with the median ratio; the speed-up over cores is wall time.
//
// Without a manifest in DIR the corpus is made first with make_corpus.sh.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

#include "bench/process_memory.h"
#include "songlib/analysis/batch_analysis.h"
#include "songlib/analysis/decoder.h"
#include "songlib/analysis/feature_space.h"

namespace {

using namespace songlib::analysis;

constexpr std::size_t kNeighbours = 10;

struct Song {
  std::string path;
  std::string style;
  std::string format;
  double bpm = 0;  // the beat it was made with; 0 without one
};

struct Settings {
  std::string corpus = ANALYSIS_DEFAULT_CORPUS;
  int perStyle = 16;
  unsigned workers = 0;
  int rounds = 3;
};

Settings parseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--corpus") settings.corpus = argv[i + 1];
    else if (name == "--per-style") settings.perStyle = std::atoi(argv[i + 1]);
    else if (name == "--workers") settings.workers = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (name == "--rounds") settings.rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  return settings;
}

std::vector<Song> readManifest(const std::string& corpus) {
  std::vector<Song> songs;
  std::ifstream in(corpus + "/manifest.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Song song;
    std::getline(fields, song.path, '\t');
    std::getline(fields, song.style, '\t');
    std::getline(fields, song.format, '\t');
    std::string field;
    for (int column = 3; column < 12 && std::getline(fields, field, '\t'); ++column) {
      if (column == 11) song.bpm = std::atof(field.c_str());
    }
    song.path = corpus + "/" + song.path;
    songs.push_back(song);
  }
  return songs;
}

bool ensureCorpus(const Settings& settings) {
  if (std::ifstream(settings.corpus + "/manifest.tsv")) return true;
  const std::string command = std::string("'") + ANALYSIS_CORPUS_SCRIPT + "' " +
                              std::to_string(settings.perStyle) + " '" + settings.corpus + "'";
  std::printf("making corpus: %s\n", command.c_str());
  return std::system(command.c_str()) == 0;
}

/// Highest resident size seen while it runs, read every millisecond.
class PeakSampler {
 public:
  PeakSampler() : thread_([this] { run(); }) {}
  ~PeakSampler() { stop(); }
  long stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return peakKb_;
  }

 private:
  void run() {
    while (!done_) {
      peakKb_ = std::max(peakKb_, bench::processStatusKb("VmRSS"));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::atomic<bool> done_{false};
  long peakKb_ = 0;
  std::thread thread_;
};

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

/// CPU time of the calling thread: the machine is shared, and a thread that waits
/// for a core counts no time.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

struct Pass {
  double seconds = 0;
  double cpuSeconds = 0;  // of the calling thread, the only worker when workers is 1
  double peakMbPerWorker = 0;
  std::vector<AnalysisResult> results;
};

/// Resident size when the bench started, before any song was decoded.
long startKb = 0;

Pass analyseAll(const std::vector<std::string>& paths, unsigned workers) {
  Pass pass;
  pass.results.resize(paths.size());
  BatchOptions options;
  options.workers = workers;
  PeakSampler sampler;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuSeconds();
  analyseFiles(paths, options, [&](std::size_t index, const std::string&, const AnalysisResult& r) {
    pass.results[index] = r;
  });
  pass.cpuSeconds = threadCpuSeconds() - cpuStart;
  pass.seconds = seconds(std::chrono::steady_clock::now() - start);
  // Against the size at start: memory the allocator kept from earlier passes counts
  // too, so this is an upper bound.
  pass.peakMbPerWorker = double(sampler.stop() - startKb) / 1024.0 / workers;
  return pass;
}

/// The floor: decoding alone, the samples handed to a visitor that does nothing.
/// Returns the CPU seconds of the calling thread.
double decodeAll(const std::vector<std::string>& paths, double* audioSeconds) {
  *audioSeconds = 0;
  const double start = threadCpuSeconds();
  for (const std::string& path : paths) {
    const DecodeOutcome outcome = streamAudioFile(path, kDefaultAnalysedSeconds, nullptr);
    *audioSeconds += double(outcome.sampleCount) / kAnalysisSampleRate;
  }
  return threadCpuSeconds() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// Share of each song's nearest neighbours that are of its own style, per style and
/// ("all") over the corpus.
std::map<std::string, double> neighbourPurity(const std::vector<Song>& songs,
                                              const std::vector<FeatureVector>& vectors,
                                              const FeatureValues& weights) {
  const LibraryStatistics statistics = computeStatistics(vectors);
  std::vector<FeatureValues> z;
  for (const FeatureVector& v : vectors) z.push_back(zScore(v, statistics));
  std::map<std::string, double> same, count;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    std::vector<std::pair<double, std::size_t>> others;
    for (std::size_t j = 0; j < songs.size(); ++j) {
      if (j != i) others.emplace_back(distance(z[i], z[j], weights), j);
    }
    const std::size_t k = std::min(kNeighbours, others.size());
    std::partial_sort(others.begin(), others.begin() + k, others.end());
    for (std::size_t n = 0; n < k; ++n) {
      const double hit = songs[others[n].second].style == songs[i].style ? 1 : 0;
      same[songs[i].style] += hit;
      same["all"] += hit;
    }
    count[songs[i].style] += k;
    count["all"] += k;
  }
  std::map<std::string, double> purity;
  for (const auto& [style, n] : count) purity[style] = same[style] / n;
  return purity;
}

void printPurity(const char* label, const std::map<std::string, double>& purity) {
  std::printf("%-34s %.3f  (", label, purity.at("all"));
  for (const auto& [style, value] : purity) {
    if (style != "all") std::printf(" %s %.3f", style.c_str(), value);
  }
  std::printf(" )\n");
}

void printStyleProfile(const std::vector<Song>& songs, const std::vector<FeatureVector>& vectors) {
  const std::size_t shown[] = {kTempo, kPulseClarity, kOnsetRate, kCentroidDeviation, kFlatnessMean,
                               kLoudness, kKeyStrength, kChromaDeviation};
  std::printf("\nstyle means:      ");
  for (std::size_t f : shown) std::printf(" %14s", featureName(f).c_str());
  std::printf("\n");
  std::map<std::string, std::vector<std::size_t>> byStyle;
  for (std::size_t i = 0; i < songs.size(); ++i) byStyle[songs[i].style].push_back(i);
  for (const auto& [style, members] : byStyle) {
    std::printf("  %-15s", style.c_str());
    for (std::size_t f : shown) {
      double sum = 0;
      for (std::size_t i : members) sum += vectors[i][f];
      std::printf(" %14.3f", sum / double(members.size()));
    }
    std::printf("\n");
  }
}

/// Per style: share of songs whose tempo lies within 4 % of the beat they were made
/// with, and within 4 % of it, its half or its double.
void printTempoAccuracy(const std::vector<Song>& songs, const std::vector<FeatureVector>& vectors) {
  std::map<std::string, int> count, exact, octave;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (songs[i].bpm <= 0) continue;
    const double ratio = vectors[i][kTempo] / songs[i].bpm;
    const std::string& style = songs[i].style;
    ++count[style];
    exact[style] += std::abs(ratio - 1) <= 0.04;
    octave[style] += std::abs(ratio - 1) <= 0.04 || std::abs(ratio - 0.5) <= 0.02 ||
                     std::abs(ratio - 2) <= 0.08;
  }
  std::printf("tempo within 4 %% (or of half/double):");
  for (const auto& [style, n] : count) {
    std::printf("  %s %d/%d (%d/%d)", style.c_str(), exact[style], n, octave[style], n);
  }
  std::printf("\n");
}

bool sameResults(const Pass& a, const Pass& b) {
  for (std::size_t i = 0; i < a.results.size(); ++i) {
    if (a.results[i].status != b.results[i].status) return false;
    if (a.results[i].features != b.results[i].features) return false;
  }
  return true;
}

}  // namespace

/// Analyses each file once on this thread and prints its status, length and vector,
/// one line a file: to compare builds and systems, or to count the instructions of
/// the analysis alone (valgrind --tool=callgrind analysis_bench --vectors FILE...).
int printVectors(int count, char** files) {
  for (int i = 0; i < count; ++i) {
    const AnalysisResult result = analyseFile(files[i]);
    std::printf("%s %s %.3f", files[i], analysisStatusName(result.status), result.durationSeconds);
    for (std::size_t f = 0; f < kFeatureCount; ++f) std::printf(" %.9g", double(result.features[f]));
    std::printf("\n");
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--vectors") return printVectors(argc - 2, argv + 2);
  const Settings settings = parseArguments(argc, argv);
  // The decoding libraries are loaded before the start is measured: they are the
  // process's, loaded once, not a worker's.
  std::string missing;
  if (!decodingAvailable(&missing)) {
    std::fprintf(stderr, "cannot decode: %s\n", missing.c_str());
    return 1;
  }
  startKb = bench::processStatusKb("VmRSS");
  if (!ensureCorpus(settings)) {
    std::fprintf(stderr, "could not make the corpus in %s\n", settings.corpus.c_str());
    return 1;
  }
  const std::vector<Song> songs = readManifest(settings.corpus);
  std::vector<std::string> paths;
  std::map<std::string, int> formats;
  for (const Song& song : songs) {
    paths.push_back(song.path);
    ++formats[song.format];
  }
  std::printf("corpus: %zu songs in %s (", songs.size(), settings.corpus.c_str());
  for (const auto& [format, n] : formats) std::printf(" %s %d", format.c_str(), n);
  std::printf(" )\n");

  double audioSeconds = 0;
  decodeAll(paths, &audioSeconds);  // warms the file cache for the timed passes
  // Decoding and analysis in turn, so that both see the same machine; the ratio of
  // each pair, and the median of the pairs.
  std::vector<double> decodeTimes, analysisTimes, ratios;
  Pass one;
  for (int round = 0; round < settings.rounds; ++round) {
    decodeTimes.push_back(decodeAll(paths, &audioSeconds));
    one = analyseAll(paths, 1);
    analysisTimes.push_back(one.cpuSeconds);
    ratios.push_back(analysisTimes.back() / decodeTimes.back());
  }
  const double decodeTime = median(decodeTimes);
  const unsigned all = effectiveWorkerCount(settings.workers);
  const Pass many = analyseAll(paths, all);

  std::vector<FeatureVector> vectors;
  std::vector<Song> analysed;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (one.results[i].status != AnalysisStatus::ok) {
      std::printf("not analysed: %s: %s\n", songs[i].path.c_str(), one.results[i].error.c_str());
      continue;
    }
    vectors.push_back(one.results[i].features);
    analysed.push_back(songs[i]);
  }

  std::printf("\naudio: %.0f s in %zu songs, %zu analysed\n", audioSeconds, songs.size(), vectors.size());
  printPurity("neighbour purity (10 nearest):", neighbourPurity(analysed, vectors, defaultFeatureWeights()));
  FeatureValues uniform;
  uniform.fill(1.0);
  printPurity("  with all weights 1:", neighbourPurity(analysed, vectors, uniform));
  const double analysisTime = median(analysisTimes);
  std::printf("decode only, 1 core:               %.3f s CPU  (%.1f ms per song, %.0fx real time)\n",
              decodeTime, 1000 * decodeTime / songs.size(), audioSeconds / decodeTime);
  std::printf("analysis, 1 worker:                %.3f s CPU  (%.1f ms per song, %.0fx real time)\n",
              analysisTime, 1000 * analysisTime / songs.size(), audioSeconds / analysisTime);
  std::printf("analysis / decode-only CPU time:   %.2f  (median of %d pairs, %.2f to %.2f)\n",
              median(ratios), settings.rounds, *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("analysis, %2u workers:              %.3f s  (speed-up %.2f on %u cores)\n", all,
              many.seconds, one.seconds / many.seconds, effectiveWorkerCount(0));
  std::printf("peak memory per worker:            %.1f MB with 1 worker, %.1f MB with %u\n",
              one.peakMbPerWorker, many.peakMbPerWorker, all);
  // What each further worker adds, without the process's one-time share (libraries'
  // tables, the results) that the single worker carries alone.
  if (all > 1) {
    std::printf("memory of each further worker:     %.1f MB\n",
                (many.peakMbPerWorker * all - one.peakMbPerWorker) / double(all - 1));
  }
  std::printf("1 and %u workers give the same vectors: %s\n", all, sameResults(one, many) ? "yes" : "NO");
  printTempoAccuracy(analysed, vectors);
  printStyleProfile(analysed, vectors);
  return 0;
}
