#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/mixer_system.h"

namespace generator {

/// true when path ends with matchName, ignoring the case of A-Z. The comparison
/// is not bound to a separator (Song.mp3 matches MySong.mp3). An empty matchName
/// matches nothing.
bool pathMatches(const std::string& path, const std::string& matchName);

/// Walks the library from position 1 and stops at the first song whose path
/// matches matchName; per song: songIdAt, selectSong(-id), entryPath(-1),
/// selectSong(id), isMixable. The first failing call's status ends the walk.
Status findSong(SongLibrary& library, Mixer& mixer, const std::string& matchName, SongSearch* search);

/// Mixes around the selected song with the mixer's own settings (both mix
/// settings 0) and reads the number of entries.
Status mixSelectedSong(Mixer& mixer, std::int32_t* count);

/// The entries of the last mix, read afresh: mixCount, then entryPath 1 to n.
Status readMixEntries(Mixer& mixer, std::vector<std::string>* entries);

}  // namespace generator
