#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "songlib/status.h"

namespace songlib {

/// How the search for a job's song ended.
enum class SongFinding {
  kFound,       ///< the song is in the library and can be mixed
  kNotFound,    ///< no song of the library has a path that ends with the name
  kNotMixable,  ///< the first song whose path ends with the name cannot be mixed
};

/// The library's answer to the search for a job's song.
struct FoundSong {
  SongFinding finding = SongFinding::kNotFound;
  std::int32_t id = 0;  ///< the library's id of the song; 0 when not found
  std::string path;     ///< its file as the player plays it; empty when not found
};

/// What a mix is asked for; 0 takes the library's own setting.
struct MixSettings {
  int songs = 0;  ///< the number of songs, the seed included
};

/// One song of a mix.
struct MixEntry {
  std::string path;    ///< the song's file as the player plays it: one playlist line
  std::string reason;  ///< why the mixer chose it, in words; empty when it gives none
};

/// The music library as the generator and songlib's mix command use it: find the
/// job's song, mix around it. Expected failures are answers, not errors: an
/// error is a library that cannot be read (its number and description are
/// shown to the user). One thread; one object per run.
class MusicLibrary {
 public:
  virtual ~MusicLibrary() = default;
  /// Opens the library; findSong and mixAround work from then on.
  virtual Status open() = 0;
  /// Finds the song at the lowest position of the library whose path ends with
  /// matchName, ignoring the case of A-Z only and bound to no separator
  /// (Song.mp3 matches MySong.mp3); an empty matchName matches nothing.
  virtual Status findSong(const std::string& matchName, FoundSong* song) = 0;
  /// Mixes around seed, a song that findSong answered kFound for: the seed
  /// first, then the songs the library chose, in playing order. No entries
  /// when the library found nothing to play.
  virtual Status mixAround(const FoundSong& seed, const MixSettings& settings, std::vector<MixEntry>* entries) = 0;
};

}  // namespace songlib
