#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "songlib/sqlite_db.h"

namespace songlib {

/// File name of the catalog beside the executables.
extern const char kCatalogFileName[];
/// Default length of a mix, and the setting key that overrides it.
extern const char kMixSizeKey[];
constexpr int kDefaultMixSize = 20;

/// A music folder and the UNC prefix under which the players see it.
struct Root {
  std::int64_t id = 0;
  std::string localPath;  ///< absolute, without a trailing separator
  std::string uncPrefix;  ///< such as \\PC\music, without a trailing backslash
};

/// What the tags and the audio properties of a file say.
struct SongTags {
  std::string title;
  std::string artist;
  std::string album;
  std::string genre;
  int year = 0;         ///< 0: unknown
  int track = 0;        ///< 0: unknown
  int durationMs = 0;
};

/// Size and modification time: a file whose stamp is unchanged is not read again.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtime = 0;  ///< in the file system's own time unit
  bool operator==(const FileStamp& other) const { return size == other.size && mtime == other.mtime; }
};

/// A song as the catalog holds it.
struct SongRecord {
  std::int64_t id = 0;
  std::int64_t rootId = 0;
  std::string relPath;    ///< below the root, '/' between the parts
  std::string entryPath;  ///< UNC path with backslashes, as players and playlists use it
  FileStamp stamp;
  SongTags tags;
  bool mixable = false;
};

/// What the generator's walk needs of each song, in position order.
struct WalkEntry {
  std::int32_t id = 0;
  std::string entryPath;
  bool mixable = false;
};

/// What the tag mixer compares: the case-folded tag keys.
struct TagProfile {
  std::int32_t id = 0;
  std::string artistKey;
  std::string albumKey;
  std::string genreKey;
  int year = 0;
};

/// Figures of the catalog.
struct CatalogStats {
  std::int64_t songs = 0;
  std::int64_t mixable = 0;
  std::int64_t artists = 0;
  std::int64_t albums = 0;
  std::int64_t genres = 0;
  std::int64_t totalDurationMs = 0;
  std::int64_t analysed = 0;  ///< songs with audio analysis of the current version
  std::vector<std::pair<std::string, std::int64_t>> songsPerRoot;  ///< UNC prefix, count
};

/// A song is mixable by tags when it names an artist or a genre.
bool isMixableByTags(const SongTags& tags);
/// The key under which a tag value is compared: trimmed, A-Z as a-z.
std::string tagKey(const std::string& value);
/// The entry path of a file below a root: prefix, backslash, relPath with
/// backslashes.
std::string entryPathOf(const std::string& uncPrefix, const std::string& relPath);
/// The catalog beside the running executable; empty when its path is unknown.
std::string defaultCatalogPath();

/// The song catalog in one SQLite file. WAL journal: a scan writes while a
/// generator reads; writers take the lock with a busy time-out. One thread per
/// Catalog object; open one per process and thread.
class Catalog {
 public:
  /// Opens the catalog at path and brings its schema up to date. create: make a
  /// new catalog when none exists (otherwise a missing file is an error).
  static Status open(const std::string& path, bool create, std::unique_ptr<Catalog>* catalog);

  Database& database() { return *db_; }

  Status setting(const std::string& key, std::string* value, bool* found);
  Status setSetting(const std::string& key, const std::string& value);
  Status settings(std::map<std::string, std::string>* values);
  /// mix.size, or kDefaultMixSize when unset or not a positive number.
  Status mixSize(int* size);

  /// Adds a root; an error when the folder or the prefix is already a root or the
  /// folder lies inside or around another root.
  Status addRoot(const std::string& localPath, const std::string& uncPrefix, std::int64_t* id);
  /// Removes the root whose folder or prefix is name, with its songs; removed
  /// false when there is none.
  Status removeRoot(const std::string& name, bool* removed);
  Status roots(std::vector<Root>* roots);

  /// The songs of a root by relPath, with id and stamp.
  Status songStamps(std::int64_t rootId, std::map<std::string, SongRecord>* songs);
  /// Inserts song (id 0) or updates the song of its id; a changed file loses its
  /// audio analysis.
  Status saveSong(SongRecord* song);
  Status removeSong(std::int64_t id);

  /// Every song in position order (by id).
  Status loadWalk(std::vector<WalkEntry>* entries);
  /// The tag profiles of the mixable songs.
  Status loadTagProfiles(std::vector<TagProfile>* profiles);
  Status tagProfile(std::int32_t id, TagProfile* profile, bool* found);
  Status stats(CatalogStats* stats);

 private:
  explicit Catalog(std::unique_ptr<Database> db) : db_(std::move(db)) {}
  Status migrate();
  std::unique_ptr<Database> db_;
};

}  // namespace songlib
