#pragma once

#include <vector>

namespace songlib::analysis {

struct RhythmFeatures {
  /// Beats per minute between 40 and 240; 0 when the envelope is too short.
  double tempoBpm = 0;
  /// Normalised autocorrelation of the onset envelope at the beat period, 0 to 1:
  /// near 1 for a steady beat, near 0 without one.
  double pulseClarity = 0;
  /// Onsets per second.
  double onsetRate = 0;
};

/// Tempo, pulse clarity and onset rate of an onset-strength envelope sampled at
/// envelopeRate values per second. The tempo is the autocorrelation peak weighted
/// towards 120 BPM (which settles the choice between a tempo and its half or double),
/// refined to a fraction of a frame by the peaks at its multiples.
RhythmFeatures analyseRhythm(const std::vector<float>& envelope, double envelopeRate);

}  // namespace songlib::analysis
