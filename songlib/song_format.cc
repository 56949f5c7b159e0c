/*
 * Expands a format with $ fields into one line for each song. checkSongFormat() goes through the
 * format first and reports what is wrong with it; formattedSongs() has no way to report an error
 * and relies on that check. Both find names through fieldAt() and step over "$$" themselves before
 * calling it.
 */
#include "songlib/song_format.h"

#include <algorithm>
#include <cctype>

namespace songlib {
namespace {

// These names must agree with the comparisons in fieldValue() and with the list in the error text:
// a name added only here would pass the check and print as nothing.
const char* const kFields[] = {"path", "file", "artist", "title", "album", "genre",
                               "year", "track", "duration", "analysis", "mixable"};

bool knownField(const std::string& name) {
  return std::find(std::begin(kFields), std::end(kFields), name) != std::end(kFields);
}

// The value of a known field, on one line.
std::string fieldValue(const SongListing& song, const std::string& name) {
  const SongTags& t = song.tags;
  std::string value;
  if (name == "path") value = song.entryPath;
  if (name == "file") value = song.filePath;
  if (name == "artist") value = t.artist;
  if (name == "title") value = t.title;
  if (name == "album") value = t.album;
  if (name == "genre") value = t.genre;
  // A year or track of 0 or less counts as unset and leaves the value empty.
  if (name == "year" && t.year > 0) value = std::to_string(t.year);
  if (name == "track" && t.track > 0) value = std::to_string(t.track);
  if (name == "duration") value = durationText(t.durationMs);
  if (name == "analysis") value = analysisWord(song.analysis);
  if (name == "mixable") value = song.mixable() ? "yes" : "no";
  std::replace_if(value.begin(), value.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return value;
}

// The name of the field whose '$' is at format[at], and where the text after it
// begins; an empty name when none begins there ("$$" gives "$").
std::string fieldAt(const std::string& format, std::size_t at, std::size_t* next) {
  std::size_t begin = at + 1;
  // Braces end a name where letters follow it: "${title}s" reads title, while "$titles" reads
  // titles, which is no field.
  bool braced = begin < format.size() && format[begin] == '{';
  if (braced) ++begin;
  std::size_t end = begin;
  while (end < format.size() && (std::islower(static_cast<unsigned char>(format[end])) || format[end] == '_')) ++end;
  // This return leaves *next unset, which is why both callers set it to just after the '$'
  // beforehand.
  if (braced && (end >= format.size() || format[end] != '}')) return std::string();
  *next = braced ? end + 1 : end;
  return format.substr(begin, end - begin);
}

}  // namespace

bool checkSongFormat(const std::string& format, std::string* error) {
  for (std::size_t at = format.find('$'); at != std::string::npos; at = format.find('$', at)) {
    // Both signs are skipped together, so that in "$$title" the second one does not begin a field.
    if (format.compare(at, 2, "$$") == 0) {
      at += 2;
      continue;
    }
    std::size_t next = at + 1;
    std::string name = fieldAt(format, at, &next);
    if (!knownField(name)) {
      *error = "the format names " + (name.empty() ? std::string("no field after its '$'") : "no field " + name) +
               " (the fields: path, file, artist, title, album, genre, year, track, duration, analysis, mixable;"
               " $$ is a $)";
      return false;
    }
    at = next;
  }
  return true;
}

std::string formattedSongs(const std::vector<SongListing>& songs, const std::string& format) {
  std::string text;
  for (const SongListing& song : songs) {
    for (std::size_t at = 0; at < format.size();) {
      std::size_t dollar = format.find('$', at);
      // With no '$' left, dollar is npos and the count reaches past the end, so substr() gives the
      // rest of the format before the loop ends.
      text += format.substr(at, dollar - at);
      if (dollar == std::string::npos) break;
      if (format.compare(dollar, 2, "$$") == 0) {
        text += '$';
        at = dollar + 2;
        continue;
      }
      std::size_t next = dollar + 1;
      text += fieldValue(song, fieldAt(format, dollar, &next));
      at = next;
    }
    text += "\n";
  }
  return text;
}

}  // namespace songlib
