#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/mix_rules.h"

namespace songlib {

/// What a mix is asked for: the seed song and its length, seed included: size
/// songs, or, when minutes is above 0, songs until they last that many minutes
/// (the last song may run over; never more than kMaxMixSize songs).
struct MixRequest {
  std::int32_t seedId = 0;
  int size = kDefaultMixSize;
  int minutes = 0;
};

/// What a song of unknown length counts for in a length in minutes.
constexpr int kUnknownSongMs = 4 * 60000;

/// The length a song counts for in a mix: its own, or kUnknownSongMs when unknown.
inline long long mixLengthMs(int durationMs) { return durationMs > 0 ? durationMs : kUnknownSongMs; }

/// Which mixer chose a song of a mix.
enum class MixBasis { seed, features, tags };

/// One song of a mix and why it was chosen.
struct MixChoice {
  std::int32_t id = 0;
  MixBasis basis = MixBasis::seed;
  double seedDistance = 0;      ///< features: distance to the seed in the feature space
  double previousDistance = 0;  ///< features: distance to the song before it
  double tagScore = 0;          ///< tags: how close its tags are to the seed's
  bool sharedGenre = false;     ///< shares the seed's genre
  bool sharedArtist = false;    ///< shares the seed's artist
  bool sharedAlbum = false;     ///< shares the seed's album
  bool recent = false;          ///< was in a recent mix, so it was pushed back
};

/// A mix and what shaped it.
struct Mix {
  std::vector<MixChoice> choices;
  MixSpacing spacing;      ///< the spacing of artists and albums it keeps
  long long lengthMs = 0;  ///< how long it lasts (songs of unknown length count kUnknownSongMs)
  /// When it ends before the length asked for: what ended it ("the library has no
  /// other analysed songs", a summary of the rules that kept the other songs out).
  std::string stoppedBy;
  /// Whether the mixer drew in every song it was given (the rules left it none
  /// other): a mixer given only the songs nearest the seed may have wanted more.
  bool drewEverySong = false;
};

/// "the mix has 7 of the 20 songs asked for: " (or "lasts 34 of the 60 minutes")
/// and what stopped it, when mix ended before the length of request; empty otherwise.
std::string describeShortMix(const Mix& mix, const MixRequest& request);

/// "artists at most once in any 3 songs, albums in any 4" and the like.
std::string describeSpacing(const MixSpacing& spacing);

/// The ids of the choices, in mix order.
std::vector<std::int32_t> idsOf(const std::vector<MixChoice>& choices);

/// How many of a library's songs, the nearest to the seed or the best by its tags, a
/// mixer first reads for request: as many as a mix of kMaxMixSize songs at most draws
/// from unless its rules leave it none of them (4,096, or 64 a song of the mix).
/// A mix that draws past them reads again, eight times as many.
std::size_t firstReading(const MixRequest& request);

/// "distance 1.23 to the seed, 0.85 to the previous song; shares genre" and the like.
std::string describeChoice(const MixChoice& choice);

/// One way of choosing the songs of a mix around a seed.
class MixStrategy {
 public:
  virtual ~MixStrategy() = default;
  /// Makes the mix around the request's seed: the seed first, no song twice, within
  /// the request's length, under the variety rules.
  virtual Status makeMix(Catalog& catalog, const MixRequest& request, Mix* mix) = 0;
};

}  // namespace songlib
