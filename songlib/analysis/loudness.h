#pragma once

#include <cstddef>
#include <vector>

#include "songlib/analysis/speaker_role.h"

namespace songlib::analysis {

struct LoudnessMeasure {
  /// False when nothing could be measured (no sample rate).
  bool ok = false;
  /// Gated integrated loudness in LUFS; minus infinity for digital silence.
  double integratedLufs = 0;
  /// Loudness range in LU; 0 for silence or very short audio.
  double rangeLu = 0;
};

/// EBU R128 loudness of a stream of samples of one or more channels, measured as
/// they arrive: each channel is K-weighted (the standard's high shelf and high pass,
/// for any rate), the mean squares of the channels are summed with the weights of
/// their roles (1 for front channels, 1.41 for surround ones, 0 for the LFE) per
/// 100 ms, and from those come the 400 ms gating blocks (every 100 ms; gates at -70
/// LUFS and 10 LU below their mean) for the integrated loudness and the 3 s
/// short-term values (every second; gates at -70 LUFS and 20 LU below their mean)
/// whose spread from the 10th to the 95th percentile is the loudness range. A last
/// part shorter than 100 ms is left out. Holds 8 bytes per 100 ms of audio. Not
/// thread-safe: one meter per stream.
class LoudnessMeter {
 public:
  /// A meter of one front channel (mono) at sampleRate.
  explicit LoudnessMeter(int sampleRate);
  /// A meter of channels of these roles at sampleRate.
  LoudnessMeter(int sampleRate, const std::vector<SpeakerRole>& roles);

  /// Adds the next count samples of a one-channel meter.
  void add(const float* samples, std::size_t count);

  /// Adds the next frames: channels[c] holds frames samples of channel c, one plane
  /// per channel of the meter.
  void add(const float* const* channels, std::size_t frames);

  /// Whether the meter measures channels of these roles at this rate.
  bool measures(int sampleRate, const std::vector<SpeakerRole>& roles) const;

  /// Goes on at another rate or with other channels (a chained stream that changes
  /// them), keeping what was measured; the part of a 100 ms block begun is left out.
  void restart(int sampleRate, const std::vector<SpeakerRole>& roles);

  /// The measure of every sample added so far.
  LoudnessMeasure measure() const;

 private:
  // The two filters, the same for each channel: the shelf, then the high pass whose
  // numerator is 1, -2, 1.
  struct Coefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // the shelf
    double c1 = 0, c2 = 0;                          // the high pass's denominator
  };
  // One channel's filters in direct form I: each output from the inputs and the
  // outputs before it, so that one sample's recursion waits for one multiplication
  // and one subtraction only.
  struct Channel {
    double weight = 1;
    double x1 = 0, x2 = 0;  // the last two inputs
    double s1 = 0, s2 = 0;  // the shelf's last two outputs
    double y1 = 0, y2 = 0;  // the high pass's last two outputs
  };

  void addRun(const float* const* channels, std::size_t at, std::size_t run);

  int sampleRate_ = 0;
  std::vector<SpeakerRole> roles_;
  Coefficients k_;
  std::vector<Channel> channels_;
  std::size_t blockLength_ = 0;  // samples in 100 ms
  std::size_t inBlock_ = 0;
  double blockSum_ = 0;
  std::vector<double> blocks_;  // weighted mean square of each complete 100 ms
};

/// The weight of a channel of this role in the loudness.
double loudnessWeight(SpeakerRole role);

/// The measure of mono samples at sampleRate held in memory.
LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate);

}  // namespace songlib::analysis
