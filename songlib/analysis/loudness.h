#pragma once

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

/// EBU R128 integrated loudness and loudness range of mono samples at sampleRate.
LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate);

}  // namespace songlib::analysis
