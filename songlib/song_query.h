#pragma once

#include <string>
#include <vector>

#include "songlib/song_listing.h"

namespace songlib {

/// What a term of a query looks at.
enum class QueryField {
  kPath,      ///< the entry path ('/' may stand for '\')
  kTags,      ///< the title, artist, album or genre
  kArtist,
  kTitle,
  kAlbum,
  kGenre,
  kYear,      ///< a year or a range of years
  kAnalysis,  ///< the analysis word; "failed": any failure
  kMixable,   ///< yes or no
};

/// One term: a field and the text it must hold (folded), or for the year the
/// years it must lie in.
struct QueryTerm {
  QueryField field = QueryField::kPath;
  std::string folded;  ///< empty: any text for a plain word, none for a field named
  bool named = false;  ///< the word named its field
  int fromYear = 0, toYear = 0;
  bool mixable = false;
};

/// Songs that match every term of it; no term: every song.
struct SongQuery {
  std::vector<QueryTerm> terms;
};

/// Reads the words of a query as songlib list and search take them:
/// "artist:X", "title:X", "album:X", "genre:X", "path:X" (the field holds X,
/// whatever its case; "genre:" with nothing after: no genre), "year:2000",
/// "year:2000..2010", "year:2000..", "year:..1999", "analysis:failed" (or
/// another analysis word), "mixable:yes" or "mixable:no"; any other word is
/// looked for in plain. false with *error one line naming the word that is
/// wrong (an unknown field, a year or a yes or no that is none).
bool parseSongQuery(const std::vector<std::string>& words, QueryField plain, SongQuery* query, std::string* error);

/// true when the song matches every term of query.
bool matchesQuery(const SongListing& song, const SongQuery& query);

/// The songs that match query, sorted by entry path (whatever its case).
std::vector<SongListing> songsMatching(const std::vector<SongListing>& songs, const SongQuery& query);

}  // namespace songlib
