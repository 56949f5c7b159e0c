// Tag strings and file names as the catalog stores them and the generator's
// playlist writer writes them. Songs with any tags and any file name below a root
// are stored, read back, and a mix is made around the first of them through the
// music library as the generator uses it. Properties: what is stored reads back
// the same; the playlist is "#M3U" and one entry per CR LF line, each entry the
// path of a stored song, none holding a line end.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "generator/job_file.h"
#include "generator/result_file.h"
#include "generator/vorblend.h"
#include "songlib/catalog.h"
#include "songlib/song_listing.h"
#include "songlib/catalog_library.h"
#include "songlib/sqlite_db.h"
#include "testing/fake_file_system.h"
#include "testing/fake_message_box.h"
#include "testing/temp_dir.h"

namespace {

const char kPrefix[] = "\\\\PC\\music";

// One catalog for the whole run; each input replaces its songs.
struct Library {
  Library() {
    fuzz::check(songlib::Catalog::open(path, true, &catalog).ok, "a new catalog opens");
  }
  testing_support::TempDir dir;
  std::string path = dir.file("songlib.db");
  std::unique_ptr<songlib::Catalog> catalog;
};

Library& library() {
  static Library* shared = new Library();
  return *shared;
}

songlib::SongTags tagsFrom(FuzzedDataProvider& input) {
  songlib::SongTags tags;
  tags.title = input.ConsumeRandomLengthString(40);
  tags.artist = input.ConsumeRandomLengthString(40);
  tags.album = input.ConsumeRandomLengthString(40);
  tags.genre = input.ConsumeRandomLengthString(40);
  tags.year = input.ConsumeIntegralInRange<int>(0, 2100);
  return tags;
}

bool sameTags(const songlib::SongTags& a, const songlib::SongTags& b) {
  return a.title == b.title && a.artist == b.artist && a.album == b.album && a.genre == b.genre && a.year == b.year;
}

// Stores the songs of input below a fresh root, in one batch as a scan does; the
// stored songs by id.
std::map<std::int64_t, songlib::SongRecord> storeSongs(FuzzedDataProvider& input) {
  songlib::Catalog& catalog = *library().catalog;
  bool removed = false;
  fuzz::check(catalog.removeRoot(kPrefix, &removed).ok, "the last root is removed");
  std::int64_t root = 0;
  fuzz::check(catalog.addRoot(library().dir.file("music"), kPrefix, &root).ok, "a root is added");
  std::vector<songlib::SongRecord> songs;
  std::set<std::string> names;
  for (int n = input.ConsumeIntegralInRange<int>(1, 6); n > 0; --n) {
    songlib::SongRecord song;
    song.rootId = root;
    song.relPath = input.ConsumeRandomLengthString(80);
    song.tags = tagsFrom(input);
    // A file has a name, and one of its own in its folder.
    if (song.relPath.empty() || !names.insert(song.relPath).second) continue;
    song.entryPath = songlib::entryPathOf(kPrefix, song.relPath);
    songs.push_back(song);
  }
  songlib::Transaction batch(catalog.database());
  fuzz::check(batch.status().ok && catalog.saveSongs(&songs).ok && batch.commit().ok,
              "songs with names of their own are stored");
  std::map<std::int64_t, songlib::SongRecord> stored;
  for (const songlib::SongRecord& song : songs) stored[song.id] = song;
  return stored;
}

void checkReadBack(const std::map<std::int64_t, songlib::SongRecord>& stored) {
  std::vector<songlib::SongListing> listed;
  fuzz::check(songlib::loadSongListings(*library().catalog, &listed).ok, "the catalog lists its songs");
  fuzz::check(listed.size() == stored.size(), "every stored song is listed once");
  for (const songlib::SongListing& song : listed) {
    auto it = stored.find(song.id);
    fuzz::check(it != stored.end(), "a listed song is a stored one");
    fuzz::check(song.entryPath == it->second.entryPath, "the entry path reads back the same");
    fuzz::check(sameTags(song.tags, it->second.tags), "the tags read back the same");
  }
}

// The playlist written for a mix around seed, empty when none was written, and the
// result word.
std::string playlistAround(const songlib::SongRecord& seed, std::string* word) {
  testing_support::FakeFileSystem files;
  generator::GeneratorJob job{"song", seed.entryPath.substr(sizeof kPrefix), "/srv/ATCommand/mix.m3u",
                              "/var/lib/sentrel/plresult.txt"};
  files.files["/var/lib/sentrel/pl.txt"] = generator::formatGeneratorJob(job);
  songlib::CatalogLibrary songs(library().path, false);
  testing_support::FakeMessageBox boxes;
  generator::GeneratorServices services{files, songs, boxes};
  generator::runVorblend("/var/lib/sentrel/pl.txt", services);
  fuzz::check(boxes.shown.empty(), "the generator shows no error box");
  fuzz::check(static_cast<bool>(generator::readResultWord(files, job.resultPath, word)), "a result is written");
  auto playlist = files.files.find(job.playlistPath);
  return playlist == files.files.end() ? std::string() : playlist->second;
}

void checkPlaylist(const std::string& playlist, const std::map<std::int64_t, songlib::SongRecord>& stored) {
  std::map<std::string, bool> entries;
  for (const auto& song : stored) entries[song.second.entryPath] = true;
  fuzz::check(playlist.compare(0, 6, "#M3U\r\n") == 0, "the playlist begins with its header line");
  fuzz::check(playlist.size() > 6, "a written playlist has entries");
  for (std::size_t at = 6; at < playlist.size();) {
    std::size_t end = playlist.find("\r\n", at);
    fuzz::check(end != std::string::npos, "every entry ends with CR LF");
    std::string entry = playlist.substr(at, end - at);
    fuzz::check(!fuzz::holdsLineBreak(entry), "no entry holds a line end");
    fuzz::check(entries.count(entry) == 1, "each entry is the path of a stored song");
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::map<std::int64_t, songlib::SongRecord> stored = storeSongs(input);
  checkReadBack(stored);
  if (stored.empty()) return 0;
  const songlib::SongRecord& seed = stored.begin()->second;
  // The watcher writes no job whose song holds a line end: it would split the job.
  if (fuzz::holdsLineBreak(seed.entryPath)) return 0;
  std::string word;
  std::string playlist = playlistAround(seed, &word);
  fuzz::check(playlist.empty() != generator::isSuccessResult(word), "a playlist is written exactly on success");
  if (!playlist.empty()) checkPlaylist(playlist, stored);
  return 0;
}
