/*
 * Loads the catalog's songs as SongListing records and writes them as tabbed lines, field lines or
 * JSON. loadSongListings() settles two things for each song from its features row: where its
 * analysis stands, and whether a stored analysis failed. The writers work from the records alone,
 * without the database, and take the words for a state and the reasons against mixing from the
 * same few functions, so the forms of output agree.
 */
#include "songlib/song_listing.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/ascii.h"
#include "songlib/analysis/feature_vector.h"
#include "songlib/utf8_path.h"

namespace songlib {
namespace {

// The features table's numbers for the outcomes of an analysis.
constexpr std::int64_t kStatusOk = 0, kStatusSilent = 2, kStatusTooShort = 3, kStatusUnreadable = 4;

// The failure a features row's status tells (kPending: none).
SongAnalysis failureOf(std::int64_t status) {
  // An unreadable file is not counted as a failure, so its song can still be mixed by its tags. A
  // number not listed here, such as 1, counts as cannot decode.
  switch (status) {
    case kStatusOk: case kStatusUnreadable: return SongAnalysis::kPending;
    case kStatusSilent: return SongAnalysis::kSilent;
    case kStatusTooShort: return SongAnalysis::kTooShort;
    default: return SongAnalysis::kCannotDecode;
  }
}

// The state from the song's analysis_version and its features row (its version
// and status; hasRow false without one).
SongAnalysis analysisOf(std::int64_t songVersion, std::int64_t featureVersion, std::int64_t status, bool hasRow) {
  if (!hasRow) return SongAnalysis::kPending;
  // The versions are compared before the status is looked at, so an old result is outdated whether
  // it succeeded or failed. Both must match: a current features row does not help a song whose own
  // version differs.
  if (songVersion != analysis::kAnalysisVersion || featureVersion != analysis::kAnalysisVersion) {
    return SongAnalysis::kOutdated;
  }
  if (status == kStatusOk) return SongAnalysis::kAnalysed;
  // This must be settled before failureOf(), which would turn it into kPending and so into "not
  // analysed".
  if (status == kStatusUnreadable) return SongAnalysis::kUnreadable;
  return failureOf(status);
}

// Keeps a value from breaking the tabbed layout. Each character is replaced by itself, so a
// carriage return and line feed become two blanks.
std::string field(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

// The ordered type keeps the keys in the order written here. An unset year or track is null rather
// than 0, and mixable_by is null when the song cannot be mixed; sound goes before tags when both
// would do.
nlohmann::ordered_json jsonOf(const SongListing& song) {
  nlohmann::ordered_json object = {
      {"path", song.entryPath},
      {"file", song.filePath},
      {"title", song.tags.title},
      {"artist", song.tags.artist},
      {"album", song.tags.album},
      {"genre", song.tags.genre},
      {"year", song.tags.year > 0 ? nlohmann::ordered_json(song.tags.year) : nlohmann::ordered_json()},
      {"track", song.tags.track > 0 ? nlohmann::ordered_json(song.tags.track) : nlohmann::ordered_json()},
      {"duration_ms", song.tags.durationMs},
      {"analysis", analysisWord(song.analysis)},
      {"mixable", song.mixable()},
      {"mixable_by", song.analysis == SongAnalysis::kAnalysed ? nlohmann::ordered_json("sound")
                     : song.mixable()                       ? nlohmann::ordered_json("tags")
                                                            : nlohmann::ordered_json()},
  };
  return object;
}

// Tags are UTF-8 as the scanner stores them; a byte sequence that is none is
// shown with the replacement character rather than refused.
std::string dumped(const nlohmann::ordered_json& value, int indent) {
  // The third argument leaves characters beyond ASCII unescaped. Without the replace handler,
  // dump() would throw on invalid UTF-8.
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

Status loadSongListings(Catalog& catalog, std::vector<SongListing>* songs) {
  songs->clear();
  Statement read;
  // The left join keeps songs that have no features row, and the last column tells them apart,
  // since their version and status are null. The reads below go by column number, so a change to
  // this list must be carried through to them.
  Status status = catalog.database().prepare(
      "SELECT s.id, s.entry_path, r.local_path, s.rel_path, s.title, s.artist, s.album, s.genre, s.year, s.track, "
      "s.duration_ms, s.mixable, s.analysis_version, f.version, f.status, f.song_id IS NOT NULL "
      "FROM songs s JOIN roots r ON r.id = s.root_id LEFT JOIN features f ON f.song_id = s.id ORDER BY s.id",
      &read);
  while (status.ok && read.step(&status)) {
    SongListing song;
    song.id = read.integer(0);
    song.entryPath = read.text(1);
    song.filePath = utf8Join(read.text(2), read.text(3));
    // The tags are filled by position: columns 4 to 10 must stay in the order of the members of
    // SongTags.
    song.tags = {read.text(4), read.text(5), read.text(6), read.text(7), static_cast<int>(read.integer(8)),
                 static_cast<int>(read.integer(9)), static_cast<int>(read.integer(10))};
    song.mixableByTags = read.integer(11) != 0;
    bool hasRow = read.integer(15) != 0;
    song.analysis = analysisOf(read.integer(12), read.integer(13), read.integer(14), hasRow);
    // Unlike the analysis state, this ignores the versions. A silent result from an older version
    // gives kOutdated with failure kSilent, and mixable() then stays false even when the song has
    // tags.
    song.failure = hasRow ? failureOf(read.integer(14)) : SongAnalysis::kPending;
    songs->push_back(std::move(song));
  }
  return status;
}

std::vector<SongListing> songsEndingWith(const std::vector<SongListing>& songs, const std::string& matchName) {
  std::vector<SongListing> found;
  for (const SongListing& song : songs) {
    std::size_t k = matchName.size();
    // A path no longer than the name is compared whole. The tail is cut by length, not at a
    // folder, so "Song.mp3" also finds "My Song.mp3".
    std::string end = song.entryPath.size() > k ? song.entryPath.substr(song.entryPath.size() - k) : song.entryPath;
    if (core::equalsIgnoringAsciiCase(end, matchName)) found.push_back(song);
  }
  return found;
}

std::string durationText(int ms) {
  // Rounding comes before the split into minutes, so 59500 ms gives 60 seconds and "1:00", never
  // "0:60".
  int seconds = (ms + 500) / 1000;
  std::string secs = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (secs.size() < 2 ? "0" : "") + secs;
}

const char* analysisWord(SongAnalysis analysis) {
  switch (analysis) {
    case SongAnalysis::kPending: return "not analysed";
    case SongAnalysis::kOutdated: return "outdated";
    case SongAnalysis::kAnalysed: return "analysed";
    case SongAnalysis::kCannotDecode: return "cannot decode";
    case SongAnalysis::kSilent: return "silent";
    case SongAnalysis::kTooShort: return "too short";
    case SongAnalysis::kUnreadable: return "unreadable";
  }
  return "not analysed";
}

namespace {

// What a failed analysis found.
const char* failureText(SongAnalysis failure) {
  // The caller passes only real failures, so the default stands for kCannotDecode.
  switch (failure) {
    case SongAnalysis::kSilent: return "it is silent";
    case SongAnalysis::kTooShort: return "it is shorter than 10 s";
    default: return "its audio cannot be decoded";
  }
}

}  // namespace

std::string whyNotMixable(const SongListing& song) {
  if (song.mixable()) return "";
  // A failure comes first because it bars the song even when it has tags; blaming missing tags
  // would then be wrong.
  if (song.failure != SongAnalysis::kPending) {
    std::string why = failureText(song.failure);
    if (song.analysis == SongAnalysis::kOutdated) why += ", as an older analysis found (songlib analyse tries again)";
    return why;
  }
  // Here the song is not mixable and has no failure, so mixableByTags must be false and the claim
  // about the tags holds.
  std::string why = "it has no artist or genre tag, and ";
  switch (song.analysis) {
    case SongAnalysis::kOutdated: return why + "it must be analysed again (songlib analyse)";
    case SongAnalysis::kUnreadable: return why + "its file could not be read at the last analysis (songlib analyse tries again)";
    default: return why + "it is not analysed yet (songlib analyse)";
  }
}

std::string mixableText(const SongListing& song) {
  // Asked before mixable(), which is also true for an analysed song and could not tell sound from
  // tags.
  if (song.analysis == SongAnalysis::kAnalysed) return "yes, by its sound";
  if (song.mixable()) return "yes, by its tags";
  return "no: " + whyNotMixable(song);
}

std::string songLines(const std::vector<SongListing>& songs) {
  std::string text;
  for (const SongListing& s : songs) {
    const SongTags& t = s.tags;
    // An unset year leaves its column empty but keeps the tab, so each line has the same nine
    // columns.
    text += field(s.entryPath) + "\t" + field(t.artist) + "\t" + field(t.title) + "\t" + field(t.album) + "\t" +
            field(t.genre) + "\t" + (t.year > 0 ? std::to_string(t.year) : "") + "\t" + durationText(t.durationMs) +
            "\t" + analysisWord(s.analysis) + "\t" + (s.mixable() ? "yes" : "no") + "\n";
  }
  return text;
}

std::string songFields(const SongListing& s, const std::string& sound) {
  const SongTags& t = s.tags;
  const std::pair<const char*, std::string> fields[] = {
      {"path", s.entryPath},
      {"file", s.filePath},
      {"title", t.title},
      {"artist", t.artist},
      {"album", t.album},
      {"genre", t.genre},
      {"year", t.year > 0 ? std::to_string(t.year) : ""},
      {"track", t.track > 0 ? std::to_string(t.track) : ""},
      {"duration", durationText(t.durationMs)},
      {"analysis", analysisWord(s.analysis)},
      {"mixable", mixableText(s)},
      {"sound", sound},
  };
  std::string text;
  // Every value passes through field(), the sound text included, so a field never takes more than
  // one line.
  for (const auto& f : fields) text += std::string(f.first) + "\t" + field(f.second) + "\n";
  return text;
}

std::string songsJson(const std::vector<SongListing>& songs) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const SongListing& song : songs) array.push_back(jsonOf(song));
  // An indent of -1 puts the whole array on one line; with no songs the result is "[]" and a line
  // feed.
  return dumped(array, -1);
}

std::string songJson(const SongListing& song, const std::string& sound) {
  nlohmann::ordered_json object = jsonOf(song);
  // These two keys are added after the shared ones and appear only for a single song, not in
  // songsJson().
  object["sound"] = sound.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(sound);
  object["why_not_mixable"] = song.mixable() ? nlohmann::ordered_json() : nlohmann::ordered_json(whyNotMixable(song));
  return dumped(object, 2);
}

}  // namespace songlib
