#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// One song of a library for a song-lookup case: its path is prefix, a
/// backslash and relPath (backslashes between folders), as a mixer reports it.
struct LookupSong {
  std::string prefix;
  std::string relPath;
  bool mixable = true;
  std::string path() const { return prefix + "\\" + relPath; }
};

/// A library in position order, the job's matchName, and the 1-based position of
/// the song that must be found (0: none).
struct SongLookupCase {
  const char* name;
  std::vector<LookupSong> songs;
  std::string matchName;
  int position;
};

/// The rule of the lookup by cases, for every library's lookup: a suffix
/// of the whole path, bound to no separator, ignoring the case of A-Z only, the
/// lowest position first, an empty name matching nothing.
inline const std::vector<SongLookupCase>& songLookupCases() {
  static const std::vector<SongLookupCase> cases = {
      {"suffix without separator", {{"D:\\Music", "MySong.mp3"}}, "Song.mp3", 1},
      {"sub-directory decides", {{"D:\\Music", "Pop\\Song.mp3"}, {"D:\\Music", "Rock\\Song.mp3"}}, "Rock\\Song.mp3", 2},
      {"case ignored", {{"D:\\Music", "Rock\\Song.mp3"}}, "ROCK\\SONG.MP3", 1},
      {"lower position wins", {{"\\\\pc\\music", "a\\Song.mp3"}, {"\\\\pc\\music", "b\\Song.mp3"}}, "Song.mp3", 1},
      {"lower position wins below a folder",
       {{"D:", "b\\Rock\\Song.mp3"}, {"D:", "a\\Pop\\Song.mp3"}, {"D:", "a\\Rock\\song.MP3"}}, "rock\\SONG.mp3", 1},
      {"empty library", {}, "Song.mp3", 0},
      {"no such song", {{"D:\\Music", "Other.mp3"}}, "Song.mp3", 0},
      {"name longer than path", {{"D:", "g.mp3"}}, "Music\\D:\\g.mp3", 0},
      {"name reaching into the share", {{"\\\\pc\\music", "g.mp3"}}, "MUSIC\\g.mp3", 1},
      {"empty name matches nothing", {{"D:\\Music", "Song.mp3"}}, "", 0},
      {"matched song not mixable", {{"D:", "a.mp3"}, {"D:", "Song.mp3", false}, {"D:", "c.mp3"}}, "Song.mp3", 2},
      {"letters beyond A-Z keep their case", {{"D:", "\xC9t\xE9.mp3"}}, "\xE9T\xC9.MP3", 0},
      {"bytes beyond ASCII match as they are", {{"D:", "\xC9t\xE9.mp3"}}, "\xC9T\xE9.MP3", 1},
      {"a byte is a character, whatever follows it", {{"D:", "\xC9\xA9.mp3"}}, "\xA9.mp3", 1},
      {"percent and underscore are plain", {{"D:", "a_b%.mp3"}}, "_B%.MP3", 1},
      {"no wildcard either", {{"D:", "axb.mp3"}}, "_B.mp3", 0},
      // Longer than any pattern SQLite takes (a job typed by hand may hold one).
      {"a name of 60,000 characters", {{"D:", std::string(60000, 'a') + ".mp3"}}, std::string(60000, 'A') + ".MP3", 1},
      {"a name of 60,000 characters of no song", {{"D:", "a.mp3"}}, std::string(60000, 'a') + ".mp3", 0},
  };
  return cases;
}

}  // namespace testing_support
