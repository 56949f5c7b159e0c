#pragma once

// The reference mixer's analysis of a labelled corpus, and the reference measures
// that both mixers' mixes are judged by (aubio's tempo, FFmpeg's EBU R128 loudness),
// kept in a cache file in the corpus folder: they take minutes to make and do not
// change with songlib.

#include <map>
#include <string>

#include "bench/mixer/peer_analysis.h"

namespace bench {

/// One song of a corpus as the reference sees it.
struct PeerCorpusSong {
  bool ok = false;  ///< the peer could decode it
  PeerSong peer;
  /// Integrated loudness over all channels by FFmpeg's ebur128 filter, in LUFS;
  /// NaN when FFmpeg (and sox before it) could not read the file.
  double referenceLufs = 0;
};

/// Integrated loudness of the file by FFmpeg's ebur128 filter; where FFmpeg cannot
/// read the file, of sox's decoding of it. NaN when neither reads it.
double referenceLoudness(const std::string& path);

/// Every song of the corpus's manifest by its path below the music folder, from the
/// cache file peer-v<kPeerVersion>.tsv in the corpus folder, made when missing (on
/// jobs threads; a corpus folder that cannot be written keeps no cache). false when
/// the manifest is empty.
bool loadPeerCorpus(const std::string& corpus, double maxSeconds, unsigned jobs,
                    std::map<std::string, PeerCorpusSong>* songs);

}  // namespace bench
