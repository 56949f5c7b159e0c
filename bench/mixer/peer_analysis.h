#pragma once

// The reference mixer's view of a song: the plain per-song statistics that a
// nearest-neighbour mixer of the kind found in music-information toolkits weighs,
// with the tempo of aubio's beat tracker. Used by the mixer benches only, to set our
// mixer beside it on the same songs; the programs never link aubio.

#include <string>
#include <vector>

namespace bench {

/// Raised whenever a value of PeerSong changes for the same file (2: songlib's decoder
/// reads with a second decoder the Ogg files that FFmpeg refuses), so that cached
/// analyses are made again.
constexpr int kPeerVersion = 2;

/// The reference analysis of one song.
struct PeerSong {
  /// Per-song means and standard deviations over the frames of a 2048/512 STFT of
  /// the 22.05 kHz mono signal: 13 MFCCs (aubio's, 40 mel bands), 12 chroma classes
  /// (each frame scaled to its largest class), 7 octave bands of spectral contrast,
  /// the spectral centroid, the 85 % rolloff, the flatness and the RMS; then aubio's
  /// tempo. kPeerFeatureCount values.
  std::vector<double> features;
  /// aubio's tempo: the median of the beat rates between the beats its tracker
  /// found, in BPM; 0 when it found fewer than two beats.
  double aubioBpm = 0;
  /// aubio's confidence in its tempo at the end of the song (0 to about 1).
  double aubioConfidence = 0;
};

constexpr std::size_t kPeerFeatureCount = 2 * (13 + 12 + 7 + 4) + 1;

/// Analyses the file (its first maxSeconds, as songlib does), decoded by songlib's
/// decoder. false, with why in *error, when it cannot be decoded.
bool analysePeer(const std::string& path, double maxSeconds, PeerSong* song, std::string* error);

}  // namespace bench
