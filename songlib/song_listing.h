#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "songlib/catalog.h"

namespace songlib {

/// Where a song's audio analysis stands.
enum class SongAnalysis {
  kPending,       ///< never analysed
  kOutdated,      ///< changed since its analysis, or analysed by another songlib
  kAnalysed,      ///< analysed: mixable by its sound
  kCannotDecode,  ///< the analysis failed: the file cannot be decoded
  kSilent,        ///< the analysis failed: the song is silent
  kTooShort,      ///< the analysis failed: shorter than the analysis needs
  kUnreadable,    ///< its file could not be read at the last analysis; tried again
};

/// What songlib list, show and search tell of a song.
struct SongListing {
  std::int64_t id = 0;
  std::string entryPath;  ///< as the players and playlists name it
  std::string filePath;   ///< the local file
  SongTags tags;
  bool mixableByTags = false;  ///< its tags name an artist or a genre
  SongAnalysis analysis = SongAnalysis::kPending;
  /// kCannotDecode, kSilent or kTooShort when its stored analysis failed, by this
  /// songlib or an older one, which keeps it out of every mix; else kPending.
  SongAnalysis failure = SongAnalysis::kPending;

  /// As the mixer and songlib stats take it: analysed, or else mixable by its tags
  /// unless an analysis of it failed.
  bool mixable() const {
    return analysis == SongAnalysis::kAnalysed || (mixableByTags && failure == SongAnalysis::kPending);
  }
};

/// Every song of the catalog, in position order (by id).
Status loadSongListings(Catalog& catalog, std::vector<SongListing>* songs);

/// The songs whose entry path ends with matchName, ignoring the case of A-Z, in
/// position order: the first is the song the generator would take.
std::vector<SongListing> songsEndingWith(const std::vector<SongListing>& songs, const std::string& matchName);

/// A duration as m:ss, rounded to the second.
std::string durationText(int ms);

/// The word for an analysis state: "analysed", "not analysed", "outdated",
/// "cannot decode", "silent", "too short", "unreadable".
const char* analysisWord(SongAnalysis analysis);
/// Why the song cannot be mixed, in one line; empty when it can.
std::string whyNotMixable(const SongListing& song);
/// "yes, by its sound", "yes, by its tags", or "no: " and why not.
std::string mixableText(const SongListing& song);

/// One line per song, its fields separated by tabs: path, artist, title, album,
/// genre, year, duration (m:ss), analysis, mixable (yes or no). Tabs and line
/// breaks inside a field become blanks.
std::string songLines(const std::vector<SongListing>& songs);
/// One line per field of the song: its name, a tab, its value; the last, sound, is
/// its sound in words (soundInWords()), empty when it is not analysed.
std::string songFields(const SongListing& song, const std::string& sound);
/// The songs as a JSON array of objects, one line and a line feed.
std::string songsJson(const std::vector<SongListing>& songs);
/// The song as a JSON object, indented, and a line feed; sound as songFields() has
/// it (null when empty).
std::string songJson(const SongListing& song, const std::string& sound);

}  // namespace songlib
