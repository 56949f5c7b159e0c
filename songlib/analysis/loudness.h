#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace songlib::analysis {

struct LoudnessMeasure {
  /// False when the meter could not be set up or fed (out of memory).
  bool ok = false;
  /// Gated integrated loudness in LUFS; minus infinity for digital silence.
  double integratedLufs = 0;
  /// Loudness range in LU; 0 for silence or very short audio.
  double rangeLu = 0;
};

/// EBU R128 integrated loudness and loudness range of a stream of mono samples,
/// measured as they arrive. Not thread-safe: one meter per stream.
class LoudnessMeter {
 public:
  explicit LoudnessMeter(int sampleRate);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  /// Adds the next count samples.
  void add(const float* samples, std::size_t count);

  /// The measure of every sample added so far.
  LoudnessMeasure measure() const;

 private:
  struct Meter;
  std::unique_ptr<Meter> meter_;
};

/// The measure of mono samples at sampleRate held in memory.
LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate);

}  // namespace songlib::analysis
