#pragma once

#include <string>
#include <vector>

#include "songlib/song_listing.h"

namespace songlib {

/// Checks a format of songlib list -f: text in which $field or ${field} stands
/// for a field of the song (path, file, artist, title, album, genre, year,
/// track, duration, analysis, mixable) and $$ for a dollar sign. false with
/// *error naming the first unknown field or a '$' that begins none.
bool checkSongFormat(const std::string& format, std::string* error);

/// One line a song, as a checked format says, with a line feed; tabs and line
/// breaks in a field become blanks.
std::string formattedSongs(const std::vector<SongListing>& songs, const std::string& format);

}  // namespace songlib
