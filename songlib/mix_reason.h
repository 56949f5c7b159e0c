#pragma once

#include <string>

#include "songlib/analysis/feature_space.h"
#include "songlib/catalog.h"
#include "songlib/mix_strategy.h"

namespace songlib {

/// What the words of a reason compare of one song: its sound, when analysed, and its
/// tag keys.
struct SongTraits {
  bool analysed = false;
  analysis::FeatureVector features;
  TagProfile tags;
};

/// Why the song is in the mix, in one line a listener understands: for a song chosen
/// by its sound, what the mixer weighs in which it is most alike the seed (timbre,
/// texture, rhythm, dynamics, harmony), then how it compares (key, brightness,
/// loudness), as "close in sound to the seed: alike in timbre and rhythm, same key (A
/// minor), a little brighter"; then its tempo beside the seed's as a description
/// ("118 BPM (the seed 120)"), since the tempo does not weigh in the choice; what it
/// shares with the seed and the song before ("same album as the song before"); and
/// whether a recent mix held it. previous is the song before it (the seed for the
/// first). statistics: the library's, which say how far the songs differ.
std::string reasonInWords(const MixChoice& choice, const SongTraits& seed, const SongTraits& song,
                          const SongTraits& previous, const analysis::LibraryStatistics& statistics);

/// A song's sound in words, for songlib show: "118 BPM, A minor, -14.2 LUFS";
/// "no steady beat" and "no clear key" where it has neither.
std::string soundInWords(const analysis::FeatureVector& features);

}  // namespace songlib
