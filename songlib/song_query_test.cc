/*
 * Checks song queries and song formats against one small fixed set of songs. Each test runs a
 * table of cases, where an expected text starting with "error: " stands for a refused input. Query
 * cases go through found(), which parses, matches and joins the file names, so a single string
 * comparison covers the songs chosen, their order and the error message.
 */
#include "songlib/song_query.h"

#include <gtest/gtest.h>

#include "songlib/song_format.h"

namespace songlib {
namespace {

// By default a song is analysed and has kPending as its failure, the value that "analysis:failed"
// takes as no failure.
SongListing song(const std::string& path, const SongTags& tags, SongAnalysis analysis = SongAnalysis::kAnalysed,
                 SongAnalysis failure = SongAnalysis::kPending) {
  SongListing listing;
  listing.entryPath = path;
  listing.filePath = "/srv/music/" + path.substr(12);
  listing.tags = tags;
  listing.mixableByTags = !tags.artist.empty() || !tags.genre.empty();
  listing.analysis = analysis;
  listing.failure = failure;
  return listing;
}

// Listed out of path order, so the query cases also show the sorting. The last song has no tags
// and a year of 0, for the empty-field, failure and mixable cases. The format test takes the first
// two by position, so a new song belongs after them.
const std::vector<SongListing> kSongs = {
    song("\\\\PC\\music\\Rock\\Song.mp3", {"Song", "The Band", "First", "Rock", 1999, 1, 200000}),
    song("\\\\PC\\music\\Pop\\Hit.mp3", {"Hit", "Pop Star", "", "Pop", 2005, 2, 180000}, SongAnalysis::kPending),
    song("\\\\PC\\music\\Café Ünïcode.mp3", {"Café", "Ünïcode Band", "Äccents", "", 2010, 0, 61000}),
    song("\\\\PC\\music\\short.wav", {"", "", "", "", 0, 0, 3000}, SongAnalysis::kTooShort, SongAnalysis::kTooShort),
};

// The file names (after the last backslash) of the songs a query finds.
std::string found(const std::vector<std::string>& words, QueryField plain = QueryField::kPath) {
  SongQuery query;
  std::string error;
  if (!parseSongQuery(words, plain, &query, &error)) return "error: " + error;
  std::string names;
  for (const SongListing& s : songsMatching(kSongs, query)) {
    // Without a backslash rfind gives npos, and adding 1 wraps to 0, which keeps the whole path.
    names += (names.empty() ? "" : " ") + s.entryPath.substr(s.entryPath.rfind('\\') + 1);
  }
  return names;
}

// Songs are ordered by whole path, so Song.mp3 in Rock comes before short.wav. In the case of
// "band" with "year:..2000", "band" finds two songs, and the range 1 to 2000 drops the one from
// 2010. "path:pop/hit" shows that a named field overrides the plain one.
TEST(SongQuery, FindsTheSongsThatMatchEveryTerm) {
  const struct {
    std::vector<std::string> words;
    QueryField plain;
    std::string expected;
  } cases[] = {
      {{}, QueryField::kPath, "Café Ünïcode.mp3 Hit.mp3 Song.mp3 short.wav"},
      {{"rock/"}, QueryField::kPath, "Song.mp3"},
      {{"MUSIC", ".mp3"}, QueryField::kPath, "Café Ünïcode.mp3 Hit.mp3 Song.mp3"},
      {{"ünïcode"}, QueryField::kPath, "Café Ünïcode.mp3"},
      {{"ÜNÏCODE"}, QueryField::kTags, "Café Ünïcode.mp3"},
      {{"band"}, QueryField::kTags, "Café Ünïcode.mp3 Song.mp3"},
      {{"band", "year:..2000"}, QueryField::kTags, "Song.mp3"},
      {{"artist:band", "genre:rock"}, QueryField::kPath, "Song.mp3"},
      {{"artist:pop"}, QueryField::kPath, "Hit.mp3"},
      {{"album:äCCENTS"}, QueryField::kPath, "Café Ünïcode.mp3"},
      {{"title:caf"}, QueryField::kPath, "Café Ünïcode.mp3"},
      {{"genre:"}, QueryField::kPath, "Café Ünïcode.mp3 short.wav"},
      {{"year:2005"}, QueryField::kPath, "Hit.mp3"},
      {{"year:2000..2010"}, QueryField::kPath, "Café Ünïcode.mp3 Hit.mp3"},
      {{"year:2006.."}, QueryField::kPath, "Café Ünïcode.mp3"},
      {{"path:pop/hit"}, QueryField::kTags, "Hit.mp3"},
      {{"analysis:not"}, QueryField::kPath, "Hit.mp3"},
      {{"analysis:failed"}, QueryField::kPath, "short.wav"},
      {{"mixable:no"}, QueryField::kPath, "short.wav"},
      {{"mixable:yes", "year:1990..1999"}, QueryField::kPath, "Song.mp3"},
      {{"jazz"}, QueryField::kTags, ""},
      {{"artst:band"}, QueryField::kPath,
       "error: artst:band: there is no field artst (the fields: artist, title, album, genre, year, path, analysis, "
       "mixable)"},
      {{"year:90s"}, QueryField::kPath,
       "error: year:90s: a year is a number, or a range such as year:2000..2010, year:2000.. or year:..1999"},
      {{"year:.."}, QueryField::kPath,
       "error: year:..: a year is a number, or a range such as year:2000..2010, year:2000.. or year:..1999"},
      {{"mixable:maybe"}, QueryField::kPath, "error: mixable:maybe: mixable is yes or no"},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    // The query words label a failing case, since the two compared strings do not show them.
    EXPECT_EQ(c.expected, found(c.words, c.plain)) << words;
  }
}

// Braces end a name where a letter follows, as in "${artist}s", and "$$" prints one dollar sign. A
// duration of 200000 milliseconds is 200 seconds, printed as 3:20. Each song ends with a line
// feed, also when the format names no field.
TEST(SongFormat, PrintsEachSongAsTheFormatSays) {
  const struct {
    std::string format;
    std::string expected;  // of the first two songs; "error: ..." for a format refused
  } cases[] = {
      {"$artist - $title", "The Band - Song\nPop Star - Hit\n"},
      {"${artist}s: ${year} $duration $$5 $mixable/$analysis",
       "The Bands: 1999 3:20 $5 yes/analysed\nPop Stars: 2005 3:00 $5 yes/not analysed\n"},
      {"$track. $path", "1. \\\\PC\\music\\Rock\\Song.mp3\n2. \\\\PC\\music\\Pop\\Hit.mp3\n"},
      {"no fields", "no fields\nno fields\n"},
      {"$artst", "error: the format names no field artst"},
      {"cost: $5", "error: the format names no field after its '$'"},
      {"${artist", "error: the format names no field after its '$'"},
  };
  std::vector<SongListing> two(kSongs.begin(), kSongs.begin() + 2);
  for (const auto& c : cases) {
    std::string error;
    if (!checkSongFormat(c.format, &error)) {
      // Position 0 means the message begins with the expected text and may go on after it. A
      // refused format that should have worked fails here too, as its expected text is not found.
      EXPECT_EQ(0u, ("error: " + error).find(c.expected)) << c.format << ": " << error;
      continue;
    }
    // A format that should have been refused but was accepted fails here, because its output is
    // compared with the "error: " text.
    EXPECT_EQ(c.expected, formattedSongs(two, c.format)) << c.format;
  }
}

}  // namespace
}  // namespace songlib
