/*
 * Supplies the reference analysis of a corpus, from its cache file when that is complete and
 * otherwise by analysing each song of the manifest. Worker threads share the songs out among
 * themselves; each song goes through analysePeer in the process and through FFmpeg in a shell for
 * its loudness. The results are gathered in one map once the threads have ended, and then written
 * to the cache.
 */
#include "bench/mixer/peer_corpus.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/mixer/corpus_catalog.h"
#include "platform/process.h"

namespace bench {
namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The integrated loudness that the ebur128 filter prints in its summary on standard
// error ("I: -17.3 LUFS"), of a shell command line; NaN without one.
double summaryLoudness(const std::string& commandLine) {
  double lufs = kNoValue;
  // Lines before the summary are ignored, and the last match after it wins. The leading space in
  // the pattern accepts any indentation before the "I:".
  bool inSummary = false;
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait({"/bin/bash", {"-c", commandLine},
                                              [&](const std::string& line) {
                                                if (line.find("Summary:") != std::string::npos) inSummary = true;
                                                double value = 0;
                                                if (inSummary && std::sscanf(line.c_str(), " I: %lf LUFS", &value) == 1) {
                                                  lufs = value;
                                                }
                                              }});
  // A value read from a run that then failed is dropped.
  return result.end == platform::ProcessEnd::kExited && result.exitCode == 0 ? lufs : kNoValue;
}

// Makes text one word for the shell. A single quote cannot stand inside single quotes, so it
// closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The version is part of the name, so raising kPeerVersion leaves older caches unread.
std::string cachePath(const std::string& corpus) {
  return corpus + "/peer-v" + std::to_string(kPeerVersion) + ".tsv";
}

// Each line is a name, a tab, then the numbers separated by spaces; the tab lets names contain
// spaces. On false *songs may already hold some entries, so the caller has to clear it.
bool readCache(const std::string& path, std::map<std::string, PeerCorpusSong>* songs) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    PeerCorpusSong song;
    std::getline(fields, name, '\t');
    fields >> song.ok >> song.referenceLufs >> song.peer.aubioBpm >> song.peer.aubioConfidence;
    double value = 0;
    while (fields >> value) song.peer.features.push_back(value);
    if (song.ok && song.peer.features.size() != kPeerFeatureCount) return false;
    (*songs)[name] = song;
  }
  return !songs->empty();
}

// Writes beside the cache and renames at the end, so a run stopped midway does not leave a
// half-written file under the cache's name. The inner block closes the stream before the rename.
void writeCache(const std::string& path, const std::map<std::string, PeerCorpusSong>& songs) {
  std::string partial = path + ".partial";
  {
    std::ofstream out(partial);
    // 17 significant digits bring a double back to exactly the same value.
    out.precision(17);
    for (const auto& [name, song] : songs) {
      out << name << '\t' << song.ok << ' ' << song.referenceLufs << ' ' << song.peer.aubioBpm << ' '
          << song.peer.aubioConfidence;
      for (double value : song.peer.features) out << ' ' << value;
      out << '\n';
    }
    if (!out) return;  // a corpus folder we cannot write keeps no cache
  }
  std::error_code ignored;
  std::filesystem::rename(partial, path, ignored);
}

}  // namespace

double referenceLoudness(const std::string& path) {
  // The frames' lines at the verbose level, which is not shown: the summary alone.
  const std::string filter = " -af ebur128=framelog=verbose -f null -";
  double lufs = summaryLoudness("ffmpeg -nostdin -hide_banner -nostats -i " + quoted(path) + filter);
  if (std::isnan(lufs)) {
    // Without pipefail the pipeline would report only FFmpeg's exit code, and a failure of sox
    // would pass unnoticed.
    lufs = summaryLoudness("set -o pipefail; sox " + quoted(path) + " -t wav - | ffmpeg -nostdin -hide_banner -nostats -i -" + filter);
  }
  return lufs;
}

bool loadPeerCorpus(const std::string& corpus, double maxSeconds, unsigned jobs,
                    std::map<std::string, PeerCorpusSong>* songs) {
  songs->clear();
  const std::map<std::string, std::string> manifest = readManifest(corpus);
  if (manifest.empty()) return false;
  // A cache with another number of songs than the manifest is not topped up: all songs are
  // analysed again.
  if (readCache(cachePath(corpus), songs) && songs->size() == manifest.size()) return true;
  songs->clear();
  std::vector<std::string> names;
  for (const auto& entry : manifest) names.push_back(entry.first);
  std::printf("the reference analysis of %zu songs (aubio, FFmpeg's ebur128), kept in %s\n", names.size(),
              cachePath(corpus).c_str());
  std::fflush(stdout);
  // Sized before the threads start and never resized, so each worker writes to its own slots
  // without a lock.
  std::vector<PeerCorpusSong> made(names.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  // With jobs at 0 one worker still runs.
  for (unsigned w = 0; w < std::max(1u, jobs); ++w) {
    workers.emplace_back([&] {
      // The atomic counter gives each index to one worker only, and a worker that finishes early
      // simply takes the next song.
      for (std::size_t i = next++; i < names.size(); i = next++) {
        const std::string file = corpus + "/music/" + names[i];
        std::string error;
        // A song that fails here keeps its entry with ok false, and its loudness is still
        // measured, as FFmpeg or sox may read it.
        made[i].ok = analysePeer(file, maxSeconds, &made[i].peer, &error);
        made[i].referenceLufs = referenceLoudness(file);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < names.size(); ++i) (*songs)[names[i]] = made[i];
  writeCache(cachePath(corpus), *songs);
  return true;
}

}  // namespace bench
