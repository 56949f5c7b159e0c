// Bench of the tempo: songlib's on sox-made click and drum tracks of known tempo,
// and on real music beside aubio's (the reference tempo of the mixer bench's peer:
// aubio's beat tracker on the same 22.05 kHz mono, the median of its beat periods).
//
//   tempo_bench CORPUS   CORPUS: a folder with manifest.tsv (path, style), as
//                        scripts/fetch-music-corpus.sh prints it
//
// Prints the tracks within 2 % of their tempo (half or double counts as wrong), the
// share of real songs with a tempo (a clear pulse), and of those the share within
// 4 % of aubio's, octave folded. Exit 0 when the goals are met.

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "songlib/analysis/analyser.h"
#include "songlib/analysis/decoder.h"
#include "testing/audio_tools.h"
#include "testing/temp_dir.h"
#include "testing/test_audio.h"

namespace {

using namespace songlib::analysis;
using testing_support::TempDir;
using testing_support::test_audio::drumTrack;
using testing_support::test_audio::synthesise;

std::string number(double value) { return std::to_string(value); }

std::string clickTrack(const TempDir& dir, double bpm) {
  const double period = 60.0 / bpm;
  return synthesise(dir, "click" + number(bpm) + ".wav",
                    "synth 0.01 sine 1000 pad 0 " + number(period - 0.01) + " repeat " +
                        std::to_string(static_cast<int>(30 / period) - 1));
}

/// aubio's tempo of the file: its beat tracker (512 / 256 at 22.05 kHz) over the
/// decoded mono, the median of the beat periods; 0 when it found no beats.
double aubioTempo(const std::string& path) {
  aubio_tempo_t* tempo = new_aubio_tempo("default", 512, 256, kAnalysisSampleRate);
  fvec_t* hop = new_fvec(256);
  fvec_t* beat = new_fvec(1);
  std::vector<double> beats;
  unsigned filled = 0;
  streamAudioFile(path, kDefaultAnalysedSeconds, [&](const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      hop->data[filled++] = samples[i];
      if (filled < 256) continue;
      filled = 0;
      aubio_tempo_do(tempo, hop, beat);
      if (beat->data[0] != 0) beats.push_back(aubio_tempo_get_last_s(tempo));
    }
  });
  del_aubio_tempo(tempo);
  del_fvec(hop);
  del_fvec(beat);
  std::vector<double> rates;
  for (std::size_t i = 1; i < beats.size(); ++i) {
    if (beats[i] > beats[i - 1]) rates.push_back(60.0 / (beats[i] - beats[i - 1]));
  }
  if (rates.empty()) return 0;
  std::nth_element(rates.begin(), rates.begin() + static_cast<long>(rates.size() / 2), rates.end());
  return rates[rates.size() / 2];
}

/// The ratio folded by octaves into [1/sqrt 2, sqrt 2).
double folded(double ratio) {
  while (ratio >= std::sqrt(2.0)) ratio /= 2;
  while (ratio < 1 / std::sqrt(2.0)) ratio *= 2;
  return ratio;
}

bool synthetic() {
  TempDir dir;
  int right = 0, all = 0;
  std::string wrong;
  for (double bpm : {60.0, 72.0, 85.0, 97.0, 110.0, 123.0, 136.0, 150.0, 163.0, 177.0, 190.0, 200.0}) {
    for (const std::string& path : {clickTrack(dir, bpm), drumTrack(dir, bpm)}) {
      const double tempo = analyseFile(path).features[kTempo];
      ++all;
      if (std::abs(tempo / bpm - 1) <= 0.02) ++right;
      else wrong += " " + std::filesystem::path(path).filename().string() + " read " + number(tempo);
    }
  }
  std::printf("click and drum tracks, 60-200 BPM, within 2 %%:  %d of %d%s\n", right, all, wrong.c_str());
  return right == all;
}

bool real(const std::string& corpus) {
  std::ifstream manifest(corpus + "/manifest.tsv");
  std::string line;
  std::getline(manifest, line);  // the header
  int songs = 0, withTempo = 0, agree = 0, aubioNone = 0;
  while (std::getline(manifest, line)) {
    const std::string path = corpus + "/" + line.substr(0, line.find('\t'));
    const AnalysisResult result = analyseFile(path);
    if (result.status != AnalysisStatus::ok) continue;
    const double reference = aubioTempo(path);
    if (reference <= 0) {
      ++aubioNone;
      continue;
    }
    ++songs;
    const double tempo = result.features[kTempo];
    if (tempo <= 0) continue;
    ++withTempo;
    if (std::abs(folded(tempo / reference) - 1) <= 0.04) ++agree;
  }
  const double share = withTempo > 0 ? double(agree) / withTempo : 0;
  std::printf("real songs with a tempo (a clear pulse):          %d of %d (%.2f; %d more without aubio beats)\n",
              withTempo, songs, songs > 0 ? double(withTempo) / songs : 0.0, aubioNone);
  std::printf("  of them within 4 %% of aubio, octave folded:     %d (%.2f, goal 0.70)\n", agree, share);
  return share >= 0.70;
}

}  // namespace

int main(int argc, char** argv) {
  std::string missing;
  if (!decodingAvailable(&missing)) {
    std::fprintf(stderr, "tempo_bench: cannot decode: %s\n", missing.c_str());
    return 1;
  }
  const bool tracks = synthetic();
  const bool music = argc > 1 ? real(argv[1]) : true;
  if (argc <= 1) std::printf("(no corpus given: scripts/fetch-music-corpus.sh prints one)\n");
  return tracks && music ? 0 : 1;
}
