#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/status.h"

namespace generator {

using core::Status;

/// The mixer of a mixer system. One thread; the generator uses one object per run.
class Mixer {
 public:
  virtual ~Mixer() = default;
  /// Sets the option used by open(); the generator passes -1 (true).
  virtual Status setOpenOption(std::int32_t option) = 0;
  /// Opens the mixer on its library.
  virtual Status open() = 0;
  /// Selects a song by its id. A negated id (0 - id) selects the song whose path
  /// entryPath(-1) then yields; the id itself selects the song that isMixable()
  /// and mix() refer to.
  virtual Status selectSong(std::int32_t id) = 0;
  /// index -1: the file path of the song selected by its negated id; index 1 to
  /// mixCount(): the file path of that entry of the mix.
  virtual Status entryPath(std::int32_t index, std::string* path) = 0;
  /// Whether the song selected by its id can be mixed.
  virtual Status isMixable(bool* mixable) = 0;
  /// The two mix settings; 0 for both means the mixer's own settings.
  virtual Status setMixSetting1(std::int32_t value) = 0;
  virtual Status setMixSetting2(std::int32_t value) = 0;
  /// Builds a playlist around the song selected by its id.
  virtual Status mix() = 0;
  /// The number of entries of the last mix; entries are numbered from 1.
  virtual Status mixCount(std::int32_t* count) = 0;
};

class Mixer;

/// The outcome of a search of the library for the job's song.
struct SongSearch {
  bool found = false;    ///< a song matched; it stays selected in the mixer
  bool mixable = false;  ///< isMixable() of the last song looked at
};

/// The song library of a mixer system, walked by position.
class SongLibrary {
 public:
  virtual ~SongLibrary() = default;
  /// Opens the library; the walk below is valid from then on.
  virtual Status open() = 0;
  /// The number of songs; positions run from 1 to it.
  virtual Status songCount(std::int32_t* count) = 0;
  /// The id of the song at position (1-based), one that Mixer::selectSong accepts.
  /// detail is preset to 0 by the caller and not read afterwards.
  virtual Status songIdAt(std::int32_t position, std::int32_t* detail, std::int32_t* id) = 0;
  /// Finds the song at the lowest position whose path (entryPath(-1)) ends with
  /// matchName, ignoring the case of A-Z and bound to no separator (an empty
  /// matchName matches nothing), and leaves it selected in mixer both by its
  /// negated id and by its id, with search->mixable its isMixable(). The default
  /// walks from position 1 with five calls per song (findSong); a library that
  /// can look the path up at once answers in one step. The first failing call's
  /// status ends the search.
  virtual Status findByMatchName(Mixer& mixer, const std::string& matchName, SongSearch* search);
};

/// Creates the two objects of a mixer system, not yet opened.
class MixerSystemFactory {
 public:
  virtual ~MixerSystemFactory() = default;
  virtual Status createMixer(std::unique_ptr<Mixer>* mixer) = 0;
  virtual Status createSongLibrary(std::unique_ptr<SongLibrary>* library) = 0;
};

}  // namespace generator
