#pragma once

#include <cstddef>
#include <vector>

namespace songlib::analysis {

struct LoudnessMeasure {
  /// False when nothing could be measured (no sample rate).
  bool ok = false;
  /// Gated integrated loudness in LUFS; minus infinity for digital silence.
  double integratedLufs = 0;
  /// Loudness range in LU; 0 for silence or very short audio.
  double rangeLu = 0;
};

/// EBU R128 loudness of a stream of mono samples, measured as they arrive: the
/// samples are K-weighted (the standard's high shelf and high pass, for any rate),
/// their mean square is kept per 100 ms, and from those come the 400 ms gating
/// blocks (every 100 ms; gates at -70 LUFS and 10 LU below their mean) for the
/// integrated loudness and the 3 s short-term values (every second; gates at -70
/// LUFS and 20 LU below their mean) whose spread from the 10th to the 95th
/// percentile is the loudness range. A last part shorter than 100 ms is left out.
/// Holds 8 bytes per 100 ms of audio. Not thread-safe: one meter per stream.
class LoudnessMeter {
 public:
  explicit LoudnessMeter(int sampleRate);

  /// Adds the next count samples.
  void add(const float* samples, std::size_t count);

  /// The measure of every sample added so far.
  LoudnessMeasure measure() const;

 private:
  // The two filters in direct form I: each output from the inputs and the outputs
  // before it, so that one sample's recursion waits for one multiplication and one
  // subtraction only. The high pass's numerator is 1, -2, 1.
  struct Filters {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // the shelf
    double c1 = 0, c2 = 0;                          // the high pass's denominator
    double x1 = 0, x2 = 0;  // the last two inputs
    double s1 = 0, s2 = 0;  // the shelf's last two outputs
    double y1 = 0, y2 = 0;  // the high pass's last two outputs
  };

  Filters filters_;
  std::size_t blockLength_ = 0;  // samples in 100 ms
  std::size_t inBlock_ = 0;
  double blockSum_ = 0;
  std::vector<double> blocks_;  // mean square of each complete 100 ms
};

/// The measure of mono samples at sampleRate held in memory.
LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate);

}  // namespace songlib::analysis
