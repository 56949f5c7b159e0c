#pragma once

#include <cstddef>
#include <vector>

#include "songlib/analysis/feature_vector.h"
#include "songlib/analysis/running_stats.h"
#include "songlib/analysis/spectrogram.h"

namespace songlib::analysis {

constexpr std::size_t kMelBandCount = 40;

/// Triangular filters equally spaced on the mel scale from 0 Hz to half the sample
/// rate, each kept as the range of bins it touches.
class MelFilterbank {
 public:
  explicit MelFilterbank(int sampleRate);

  /// Power in each of kMelBandCount bands from kBinCount magnitudes.
  void apply(const float* magnitudes, float* bandPower) const;

 private:
  struct Band {
    std::size_t firstBin = 0;
    std::vector<float> weights;
  };
  std::vector<Band> bands_;
};

/// Mel-frequency cepstral coefficients (means and deviations over the frames, and the
/// deviation of the flux, their distance from frame to frame, c0 left out, the bands
/// taken above -70 dBFS) and the onset-strength envelope of one song, both from the
/// mel band levels of each frame.
class MelFeatures {
 public:
  explicit MelFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the MFCC mean, deviation and flux fields.
  void write(FeatureVector& features) const;

  /// One value per frame: the mean rise in dB of the mel bands since the frame before
  /// (falls count 0). Peaks mark note and drum onsets.
  const std::vector<float>& onsetEnvelope() const { return onsetEnvelope_; }

  /// One value per frame: the summed rise of the mel bands' compressed power
  /// (log(1 + 1000 power)) since the frame before, falls counting 0. Unlike the onset
  /// envelope, a loud onset outweighs a faint one: the beat is in the louder notes.
  const std::vector<float>& beatEnvelope() const { return beatEnvelope_; }

 private:
  MelFilterbank filterbank_;
  std::vector<std::vector<float>> dct_;  // kMfccCount rows of kMelBandCount
  std::vector<float> bandPower_;
  std::vector<float> bandLevel_;
  std::vector<float> previousOnsetLevel_;
  std::vector<float> levelChange_;  // of each band since the frame before, above the onset floor
  std::vector<RunningStats> mfcc_;
  RunningStats flux_;  // of the MFCC distance from frame to frame
  std::vector<float> onsetEnvelope_;
  std::vector<float> previousBeatLevel_;
  std::vector<float> beatEnvelope_;
};

}  // namespace songlib::analysis
