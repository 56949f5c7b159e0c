#pragma once

#include <vector>

namespace songlib::analysis {

struct RhythmFeatures {
  /// Beats per minute between 40 and 210; 0 when the song has no clear pulse (or
  /// the envelopes are too short): such a song has no tempo.
  double tempoBpm = 0;
  /// Normalised autocorrelation of the onset envelope at the beat period, 0 to 1:
  /// near 1 for a steady beat, near 0 without one.
  double pulseClarity = 0;
  /// Onsets per second.
  double onsetRate = 0;
};

/// Tempo, pulse clarity and onset rate from two envelopes of one song, each sampled
/// at envelopeRate values per second: onsets, the mean rise of the bands in dB (for
/// the onset rate and the pulse clarity), and beats, the rise of the bands' power
/// compressed so that a loud drum outweighs a soft cymbal (for the tempo). The
/// tempo's family (the pulse up to doublings) is the autocorrelation peak weighted
/// towards 120 BPM; of the family, the beat is the fastest pulse that repeats nearly
/// as well as the best, so that a steady beat is read at its own tempo, not at its
/// half or double; the period is refined to a fraction of a frame by the peaks at
/// its multiples.
RhythmFeatures analyseRhythm(const std::vector<float>& onsets, const std::vector<float>& beats,
                             double envelopeRate);

}  // namespace songlib::analysis
