/*
 * Turns a song's decoded samples into one row of features without keeping the audio. The decoder
 * hands over pieces of varying length, which PeerAnalyser regroups into two independent hops: a
 * short one for the beat tracker and a longer one for the spectrum and the MFCCs. Each finished
 * long hop goes to FrameStatistics, which folds it into one running statistic per frame value.
 * finish runs once after the last sample, when it writes the means, the deviations and the tempo.
 */
#include "bench/mixer/peer_analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "songlib/analysis/decoder.h"
#include "songlib/analysis/running_stats.h"

namespace bench {
namespace {

using songlib::analysis::kAnalysisSampleRate;
using songlib::analysis::RunningStats;

constexpr unsigned kFrame = 2048;
constexpr unsigned kHop = 512;
constexpr unsigned kBins = kFrame / 2 + 1;
constexpr unsigned kMfccs = 13;
constexpr unsigned kMelBands = 40;
constexpr unsigned kChroma = 12;
constexpr unsigned kContrastBands = 7;
// aubio's tracker is tuned for 1024/512 at 44.1 kHz: the same times at 22.05 kHz.
constexpr unsigned kTempoFrame = 512;
constexpr unsigned kTempoHop = 256;

// One overload per aubio type, so that Owned frees each object with its matching del_ function.
struct AubioDeleter {
  void operator()(aubio_pvoc_t* p) const { del_aubio_pvoc(p); }
  void operator()(aubio_mfcc_t* p) const { del_aubio_mfcc(p); }
  void operator()(aubio_tempo_t* p) const { del_aubio_tempo(p); }
  void operator()(fvec_t* p) const { del_fvec(p); }
  void operator()(cvec_t* p) const { del_cvec(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, AubioDeleter>;

double binHz(unsigned bin) { return static_cast<double>(bin) * kAnalysisSampleRate / kFrame; }

// The frame features, in the order of PeerSong::features, fed frame by frame.
class FrameStatistics {
 public:
  // The 4 are the values of addShape: 13 + 12 + 7 + 4 = 36 statistics, which with mean, deviation
  // and the tempo make the 73 of kPeerFeatureCount.
  FrameStatistics() : stats_(kMfccs + kChroma + kContrastBands + 4) {
    // Bin 0 is left out because its frequency is 0 and has no logarithm, so the class of bin k
    // sits at index k - 1.
    for (unsigned k = 1; k < kBins; ++k) {
      const double f = binHz(k);
      // The nearest semitone with A at 440 Hz as 69, folded into 0 to 11 with C as 0: 440 Hz gives
      // 69 % 12 = 9. Bins below 27.5 Hz get -1 and count for no class.
      pitchClass_.push_back(f < 27.5 ? -1 : static_cast<int>(((std::lround(69 + 12 * std::log2(f / 440)) % 12) + 12) % 12));
    }
    double edge = 200;
    // Bins are about 10.77 Hz apart, so the first band, below 200 Hz, holds bins 1 to 18 and the
    // second starts at 19. The last band ignores its edge and takes everything from 6400 Hz up.
    for (unsigned b = 0, bin = 1; b < kContrastBands; ++b, edge *= 2) {
      bandStart_.push_back(bin);
      while (bin < kBins && (b + 1 == kContrastBands || binHz(bin) < edge)) ++bin;
      bandEnd_.push_back(bin);
    }
  }

  // The order of these calls fixes the layout of the feature row. magnitudes must hold kBins
  // values and samples kHop.
  void add(const float* mfcc, const float* magnitudes, const float* samples) {
    std::size_t at = 0;
    for (unsigned c = 0; c < kMfccs; ++c) stats_[at++].add(mfcc[c]);
    addChroma(magnitudes, at);
    at += kChroma;
    addContrast(magnitudes, at);
    at += kContrastBands;
    addShape(magnitudes, samples, at);
  }

  void write(std::vector<double>* features) const {
    for (const RunningStats& s : stats_) features->push_back(s.mean());
    for (const RunningStats& s : stats_) features->push_back(s.deviation());
  }

 private:
  void addChroma(const float* m, std::size_t at) {
    double chroma[kChroma] = {};
    for (unsigned k = 1; k < kBins; ++k) {
      if (pitchClass_[k - 1] >= 0) chroma[pitchClass_[k - 1]] += double(m[k]) * m[k];
    }
    // Dividing by the largest class removes the frame's loudness; a silent frame adds zeros
    // instead of dividing by zero.
    const double top = *std::max_element(chroma, chroma + kChroma);
    for (unsigned c = 0; c < kChroma; ++c) stats_[at + c].add(top > 0 ? chroma[c] / top : 0);
  }

  void addContrast(const float* m, std::size_t at) {
    for (unsigned b = 0; b < kContrastBands; ++b) {
      std::vector<float> band(m + bandStart_[b], m + bandEnd_[b]);
      std::sort(band.begin(), band.end());
      // Two percent of the band, but at least one bin: 18 bins give 0.36, raised to 1, and the
      // last band's 430 give 8.
      const std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(0.02 * double(band.size())));
      double valley = 0, peak = 0;
      for (std::size_t i = 0; i < n; ++i) {
        valley += band[i];
        peak += band[band.size() - 1 - i];
      }
      // The small constant keeps the logarithm finite when a valley is zero; a silent band comes
      // out as 0 dB.
      stats_[at + b].add(20 * std::log10((peak / n + 1e-10) / (valley / n + 1e-10)));
    }
  }

  void addShape(const float* m, const float* samples, std::size_t at) {
    double sum = 0, weighted = 0, power = 0, logPower = 0;
    for (unsigned k = 1; k < kBins; ++k) {
      sum += m[k];
      weighted += m[k] * binHz(k);
      // The floor keeps the logarithm finite for empty bins, and makes the flatness of a silent
      // frame 1.
      const double p = double(m[k]) * m[k] + 1e-10;
      power += p;
      logPower += std::log(p);
    }
    double rolloff = 0, running = 0;
    // Stops at the first bin where the running sum reaches 85 % of the total. In silence the loop
    // never starts and the rolloff stays 0.
    for (unsigned k = 1; k < kBins && running < 0.85 * sum; ++k) {
      running += m[k];
      rolloff = binHz(k);
    }
    double squares = 0;
    for (unsigned n = 0; n < kHop; ++n) squares += double(samples[n]) * samples[n];
    const double bins = kBins - 1;
    stats_[at].add(sum > 0 ? weighted / sum : 0);
    stats_[at + 1].add(rolloff);
    // Flatness is the geometric mean of the power over its arithmetic mean; summing logarithms
    // avoids the underflow of a long product.
    stats_[at + 2].add(std::exp(logPower / bins) / (power / bins));
    stats_[at + 3].add(std::sqrt(squares / kHop));
  }

  std::vector<RunningStats> stats_;
  std::vector<int> pitchClass_;
  std::vector<unsigned> bandStart_, bandEnd_;
};

class PeerAnalyser {
 public:
  PeerAnalyser()
      : pvoc_(new_aubio_pvoc(kFrame, kHop)), mfcc_(new_aubio_mfcc(kFrame, kMelBands, kMfccs, kAnalysisSampleRate)),
        tempo_(new_aubio_tempo("default", kTempoFrame, kTempoHop, kAnalysisSampleRate)), hop_(new_fvec(kHop)),
        tempoHop_(new_fvec(kTempoHop)), beat_(new_fvec(1)), spectrum_(new_cvec(kFrame)), coefficients_(new_fvec(kMfccs)) {}

  // Both fill counts outlast the call, so the place where the decoder cuts its pieces does not
  // change the result. Samples that do not fill a last hop are not analysed.
  void add(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      hop_->data[filled_] = samples[i];
      tempoHop_->data[tempoFilled_] = samples[i];
      if (++tempoFilled_ == kTempoHop) {
        tempoFilled_ = 0;
        aubio_tempo_do(tempo_.get(), tempoHop_.get(), beat_.get());
        if (beat_->data[0] != 0) beats_.push_back(aubio_tempo_get_last_s(tempo_.get()));
      }
      if (++filled_ == kHop) {
        filled_ = 0;
        // The phase vocoder keeps the earlier samples of its 2048 window itself and needs only the
        // new 512. It must run before the MFCCs, which read the spectrum it fills.
        aubio_pvoc_do(pvoc_.get(), hop_.get(), spectrum_.get());
        aubio_mfcc_do(mfcc_.get(), spectrum_.get(), coefficients_.get());
        frames_.add(coefficients_->data, spectrum_->norm, hop_->data);
      }
    }
  }

  void finish(PeerSong* song) {
    std::vector<double> rates;
    for (std::size_t i = 1; i < beats_.size(); ++i) {
      // Beats that do not move forward in time are skipped, since their gap would give an infinite
      // or negative rate.
      if (beats_[i] > beats_[i - 1]) rates.push_back(60.0 / (beats_[i] - beats_[i - 1]));
    }
    if (!rates.empty()) {
      // Only the middle element needs its sorted place. Beats at 0, 0.5, 1.0 and 1.6 s give 120,
      // 120 and 100 BPM, so the median is 120; with an even count the upper middle is taken.
      std::nth_element(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(rates.size() / 2), rates.end());
      song->aubioBpm = rates[rates.size() / 2];
    }
    song->aubioConfidence = aubio_tempo_get_confidence(tempo_.get());
    song->features.clear();
    frames_.write(&song->features);
    song->features.push_back(song->aubioBpm);
  }

 private:
  Owned<aubio_pvoc_t> pvoc_;
  Owned<aubio_mfcc_t> mfcc_;
  Owned<aubio_tempo_t> tempo_;
  Owned<fvec_t> hop_, tempoHop_, beat_;
  Owned<cvec_t> spectrum_;
  Owned<fvec_t> coefficients_;
  unsigned filled_ = 0, tempoFilled_ = 0;
  std::vector<double> beats_;
  FrameStatistics frames_;
};

}  // namespace

bool analysePeer(const std::string& path, double maxSeconds, PeerSong* song, std::string* error) {
  PeerAnalyser analyser;
  songlib::analysis::DecodeOutcome decoded = songlib::analysis::streamAudioFile(
      path, maxSeconds, [&](const float* samples, std::size_t count) { analyser.add(samples, count); });
  if (!decoded.ok) {
    *error = decoded.error;
    return false;
  }
  // Reached only after a successful decode, so a failure leaves *song as it was.
  analyser.finish(song);
  return true;
}

}  // namespace bench
