#pragma once

#include <string>
#include <vector>

#include "songlib/catalog.h"

namespace songlib {

/// songlib stats --json: the figures as one JSON object, indented, and a line
/// feed: songs, mixable, artists, albums, genres, playtime_ms, analysed, failed
/// (cannot_decode, silent, too_short), pending, unreadable, and roots (prefix,
/// songs).
std::string statsJson(const CatalogStats& stats);

/// songlib root list --json: the roots as a JSON array of objects (folder,
/// prefix, songs) and a line feed; songs from stats.songsPerRoot, by position.
std::string rootsJson(const std::vector<Root>& roots, const CatalogStats& stats);

}  // namespace songlib
