/*
 * Turns the words of a query into checked terms and picks the songs that satisfy them all.
 * parseSongQuery passes each word to readTerm, which settles the field, folds the text and rejects
 * bad years and yes/no values, so matching needs no error path. songsMatching then tests each song
 * through matchesQuery and returns copies in path order. Nothing is kept between calls: the
 * caller's SongQuery carries the result of parsing to matching.
 */
#include "songlib/song_query.h"

#include <algorithm>
#include <cctype>

#include "songlib/text_fold.h"

namespace songlib {
namespace {

struct NamedField {
  const char* name;
  QueryField field;
};

// kTags has no entry, so it can only come in as the plain field of an unnamed word.
const NamedField kFields[] = {
    {"path", QueryField::kPath},   {"artist", QueryField::kArtist}, {"title", QueryField::kTitle},
    {"album", QueryField::kAlbum}, {"genre", QueryField::kGenre},   {"year", QueryField::kYear},
    {"analysis", QueryField::kAnalysis}, {"mixable", QueryField::kMixable},
};

// Shown in the unknown-field error; a field added to kFields must be added here by hand.
const char kFieldNames[] = "artist, title, album, genre, year, path, analysis, mixable";

std::string pathText(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// A year of up to four digits; false for anything else.
bool readYear(const std::string& text, int* year) {
  // The length and digit checks come before std::stoi, which would throw on text without a number;
  // four digits also fit an int.
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  *year = std::stoi(text);
  return true;
}

// "2000", "2000..2010", "2000..", "..2010".
bool readYears(const std::string& text, QueryTerm* term) {
  std::size_t dots = text.find("..");
  if (dots == std::string::npos) {
    if (!readYear(text, &term->fromYear)) return false;
    term->toYear = term->fromYear;
    return true;
  }
  std::string from = text.substr(0, dots), to = text.substr(dots + 2);
  // An open end keeps its default: "2006.." gives 2006 to 9999, "..1999" gives 1 to 1999.
  term->fromYear = 1;
  term->toYear = 9999;
  if (from.empty() && to.empty()) return false;
  return (from.empty() || readYear(from, &term->fromYear)) && (to.empty() || readYear(to, &term->toYear));
}

// The field a word names before its ':' (a word of two or more small letters);
// false when the word names none.
bool namedField(const std::string& word, std::string* name, std::string* value) {
  std::size_t colon = word.find(':');
  // A colon at index 0 or 1 names no field, so a word starting with a drive such as "c:" stays
  // plain text.
  if (colon == std::string::npos || colon < 2) return false;
  *name = word.substr(0, colon);
  *value = word.substr(colon + 1);
  return std::all_of(name->begin(), name->end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool readTerm(const std::string& word, QueryField plain, QueryTerm* term, std::string* error) {
  std::string name, value;
  if (!namedField(word, &name, &value)) {
    term->field = plain;
    // The whole word is searched for, with its colon if it has one. Path text gets backslashes
    // first: "rock/" is looked for as "rock\".
    term->folded = foldedCase(plain == QueryField::kPath ? pathText(word) : word);
    return true;
  }
  auto known = std::find_if(std::begin(kFields), std::end(kFields),
                            [&name](const NamedField& field) { return name == field.name; });
  if (known == std::end(kFields)) {
    *error = word + ": there is no field " + name + " (the fields: " + kFieldNames + ")";
    return false;
  }
  term->field = known->field;
  // Lets holds() tell "genre:" from an empty plain word once both have empty text.
  term->named = true;
  term->folded = foldedCase(term->field == QueryField::kPath ? pathText(value) : value);
  if (term->field == QueryField::kYear && !readYears(value, term)) {
    *error = word + ": a year is a number, or a range such as year:2000..2010, year:2000.. or year:..1999";
    return false;
  }
  // Compared unfolded, so "mixable:Yes" is refused.
  if (term->field == QueryField::kMixable && value != "yes" && value != "no") {
    *error = word + ": mixable is yes or no";
    return false;
  }
  term->mixable = value == "yes";
  return true;
}

// Whether text holds the term's text. An empty one: any text for a plain word,
// none for a field named ("genre:" is the songs without a genre).
bool holds(const std::string& text, const QueryTerm& term) {
  if (term.folded.empty()) return !term.named || text.empty();
  return containsFolded(text, term.folded);
}

bool matchesTerm(const SongListing& song, const QueryTerm& term) {
  const SongTags& t = song.tags;
  switch (term.field) {
    case QueryField::kPath: return holds(song.entryPath, term);
    case QueryField::kTags:
      // The text must lie within one tag; it cannot begin in the title and end in the artist.
      return holds(t.title, term) || holds(t.artist, term) || holds(t.album, term) || holds(t.genre, term);
    case QueryField::kArtist: return holds(t.artist, term);
    case QueryField::kTitle: return holds(t.title, term);
    case QueryField::kAlbum: return holds(t.album, term);
    case QueryField::kGenre: return holds(t.genre, term);
    // "year:0" parses to the range 0 to 0; the last test keeps it from matching songs whose year
    // is 0.
    case QueryField::kYear: return t.year >= term.fromYear && t.year <= term.toYear && t.year > 0;
    case QueryField::kAnalysis:
      // "failed" looks at the failure field instead of the analysis word; other text may be just
      // part of that word, as "not" is of "not analysed".
      return term.folded == "failed" ? song.failure != SongAnalysis::kPending
                                     : holds(analysisWord(song.analysis), term);
    case QueryField::kMixable: return song.mixable() == term.mixable;
  }
  return false;
}

}  // namespace

bool parseSongQuery(const std::vector<std::string>& words, QueryField plain, SongQuery* query, std::string* error) {
  // After an error the query holds the terms read before the bad word.
  query->terms.clear();
  for (const std::string& word : words) {
    QueryTerm term;
    if (!readTerm(word, plain, &term, error)) return false;
    query->terms.push_back(term);
  }
  return true;
}

bool matchesQuery(const SongListing& song, const SongQuery& query) {
  return std::all_of(query.terms.begin(), query.terms.end(),
                     [&song](const QueryTerm& term) { return matchesTerm(song, term); });
}

std::vector<SongListing> songsMatching(const std::vector<SongListing>& songs, const SongQuery& query) {
  // Each folded path is computed once, not at every comparison. The pointers refer into songs,
  // which outlives this list.
  std::vector<std::pair<std::string, const SongListing*>> found;
  for (const SongListing& song : songs) {
    if (matchesQuery(song, query)) found.emplace_back(foldedCase(song.entryPath), &song);
  }
  // Songs whose paths differ only in case keep their order from songs.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SongListing> sorted;
  sorted.reserve(found.size());
  for (const auto& entry : found) sorted.push_back(*entry.second);
  return sorted;
}

}  // namespace songlib
