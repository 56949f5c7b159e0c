#include "songlib/catalog.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "core/ascii.h"
#include "songlib/errors.h"
#include "songlib/utf8_path.h"
#include "songlib/mix_rules.h"

namespace songlib {

const char kCatalogFileName[] = "songlib.db";
const char kMixSizeKey[] = "mix.size";
const char kMixMinutesKey[] = "mix.minutes";

namespace {

constexpr int kBusyTimeoutMs = 10000;

// Schema steps, applied in order; the catalog records how many it has. A later
// step adds tables (audio features keyed by song id, mix history) without
// touching the ones before.
const char* const kMigrations[] = {
    R"(CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
       CREATE TABLE roots(
         id INTEGER PRIMARY KEY AUTOINCREMENT,
         local_path TEXT NOT NULL UNIQUE,
         unc_prefix TEXT NOT NULL UNIQUE COLLATE NOCASE);
       CREATE TABLE songs(
         id INTEGER PRIMARY KEY AUTOINCREMENT,
         root_id INTEGER NOT NULL REFERENCES roots(id) ON DELETE CASCADE,
         rel_path TEXT NOT NULL,
         entry_path TEXT NOT NULL,
         size INTEGER NOT NULL,
         mtime INTEGER NOT NULL,
         title TEXT NOT NULL DEFAULT '',
         artist TEXT NOT NULL DEFAULT '',
         album TEXT NOT NULL DEFAULT '',
         genre TEXT NOT NULL DEFAULT '',
         year INTEGER NOT NULL DEFAULT 0,
         track INTEGER NOT NULL DEFAULT 0,
         duration_ms INTEGER NOT NULL DEFAULT 0,
         artist_key TEXT NOT NULL DEFAULT '',
         album_key TEXT NOT NULL DEFAULT '',
         genre_key TEXT NOT NULL DEFAULT '',
         mixable INTEGER NOT NULL DEFAULT 0,
         analysis_version INTEGER NOT NULL DEFAULT 0,
         UNIQUE(root_id, rel_path));
       CREATE INDEX songs_entry_path ON songs(entry_path);
       CREATE INDEX songs_artist_key ON songs(artist_key);
       CREATE INDEX songs_genre_key ON songs(genre_key);)",
    // Audio features per song (status: 0 ok, 1 cannot decode, 2 silent, 3 too
    // short; vector empty unless ok), the library statistics per analysis
    // version, and the songs of recent mixes.
    R"(CREATE TABLE features(
         song_id INTEGER PRIMARY KEY REFERENCES songs(id) ON DELETE CASCADE,
         version INTEGER NOT NULL,
         status INTEGER NOT NULL,
         vector BLOB);
       CREATE TABLE feature_statistics(
         version INTEGER PRIMARY KEY,
         song_count INTEGER NOT NULL,
         mean BLOB NOT NULL,
         deviation BLOB NOT NULL);
       CREATE TABLE mix_history(
         seq INTEGER PRIMARY KEY AUTOINCREMENT,
         song_id INTEGER NOT NULL);)",
    // Why an analysis failed (status 4: the file could not be read, tried again).
    R"(ALTER TABLE features ADD COLUMN error TEXT NOT NULL DEFAULT '';)",
    // The songs whose analysis failed, found without reading every row.
    R"(CREATE INDEX features_status ON features(status);)",
    // The songs by the file name that ends their entry path (kFileNameKey), so that
    // the generator's lookup reads only the songs of that name.
    R"(CREATE INDEX songs_file_name ON songs(lower(replace(entry_path, rtrim(entry_path, replace(entry_path, '\', '')), '')));)",
    // The lowered file name as a column filled in by the writer (the index on the
    // expression cost more than the rest of a song's insert), and a hash of each
    // file's content, by which a file moved or renamed is known again. No query
    // looks songs up by their whole entry path: its index goes.
    R"(ALTER TABLE songs ADD COLUMN file_key TEXT NOT NULL DEFAULT '';
       ALTER TABLE songs ADD COLUMN content_hash INTEGER NOT NULL DEFAULT 0;
       UPDATE songs SET file_key = lower(replace(entry_path, rtrim(entry_path, replace(entry_path, '\', '')), ''));
       DROP INDEX songs_file_name;
       DROP INDEX songs_entry_path;
       CREATE INDEX songs_file_key ON songs(file_key);)",
};
constexpr int kSchemaVersion = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string normalFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(utf8Path(path), error);
  std::string text = utf8Text((error ? utf8Path(path) : absolute).lexically_normal());
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

bool folderWithin(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  std::string prefix = outer == "/" ? outer : outer + static_cast<char>(std::filesystem::path::preferred_separator);
  return inner.compare(0, prefix.size(), prefix) == 0;
}

Status schemaVersion(Database& db, int* version) {
  *version = 0;
  Statement exists;
  Status status = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'", &exists);
  if (!status.ok || !exists.step(&status) || exists.integer(0) == 0) return status;
  Statement read;
  status = db.prepare("SELECT value FROM meta WHERE key = 'schema_version'", &read);
  if (status.ok && read.step(&status)) *version = static_cast<int>(read.integer(0));
  return status;
}

// The whole second of a file time, rounded down: libstdc++'s file clock counts
// from 2174, so today's times are negative.
std::int64_t fileTimeSecond(std::int64_t nanoseconds) {
  constexpr std::int64_t kPerSecond = 1000000000;
  std::int64_t second = nanoseconds / kPerSecond;
  return nanoseconds % kPerSecond < 0 ? second - 1 : second;
}

// The longest end of text made of ASCII characters other than LIKE's wildcards,
// of at most 1,000 of them: "%" + it, as a LIKE pattern, holds for every text that
// ends with text in any case of A-Z. (SQLite refuses patterns beyond 50,000 bytes;
// a shorter end filters as well.)
std::string plainAsciiTail(const std::string& text) {
  constexpr std::size_t kMostTailCharacters = 1000;
  std::size_t begin = text.size();
  std::size_t stop = text.size() > kMostTailCharacters ? text.size() - kMostTailCharacters : 0;
  while (begin > stop) {
    unsigned char c = static_cast<unsigned char>(text[begin - 1]);
    if (c >= 0x80 || c == '%' || c == '_') break;
    --begin;
  }
  return text.substr(begin);
}

const char kInsertSong[] =
    "INSERT INTO songs(root_id, rel_path, entry_path, size, mtime, title, artist, album, genre, "
    "year, track, duration_ms, artist_key, album_key, genre_key, mixable, file_key, content_hash) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)";
const char kUpdateSong[] =
    "UPDATE songs SET root_id = ?1, rel_path = ?2, entry_path = ?3, size = ?4, mtime = ?5, "
    "title = ?6, artist = ?7, album = ?8, genre = ?9, year = ?10, track = ?11, duration_ms = ?12, "
    "artist_key = ?13, album_key = ?14, genre_key = ?15, mixable = ?16, file_key = ?17, content_hash = ?18, "
    "analysis_version = 0 WHERE id = ?19";

// The lowered file name of an entry path (the part after its last backslash), as
// the column file_key holds it for the generator's lookup.
std::string fileKeyOf(const std::string& entryPath) {
  std::size_t separator = entryPath.rfind('\\');
  return core::asciiLowered(separator == std::string::npos ? entryPath : entryPath.substr(separator + 1));
}

// The hash as SQLite's signed 64-bit integer holds it, bit for bit.
std::int64_t storedHash(std::uint64_t hash) { return static_cast<std::int64_t>(hash); }

// Inserts song (id 0) by insert, or updates it by update and forgets its features
// by forget (a changed file is analysed again).
Status writeSong(Database& db, SongRecord* song, Statement& write, Statement& forget) {
  song->mixable = isMixableByTags(song->tags);
  const SongTags& t = song->tags;
  write.bind(1, song->rootId).bind(2, song->relPath).bind(3, song->entryPath);
  write.bind(4, song->stamp.size).bind(5, song->stamp.mtime);
  write.bind(6, t.title).bind(7, t.artist).bind(8, t.album).bind(9, t.genre);
  write.bind(10, std::int64_t{t.year}).bind(11, std::int64_t{t.track}).bind(12, std::int64_t{t.durationMs});
  write.bind(13, tagKey(t.artist)).bind(14, tagKey(t.album)).bind(15, tagKey(t.genre));
  write.bind(16, std::int64_t{song->mixable ? 1 : 0});
  write.bind(17, fileKeyOf(song->entryPath)).bind(18, storedHash(song->contentHash));
  const bool inserted = song->id == 0;
  if (!inserted) write.bind(19, song->id);
  Status status = write.run();
  if (status.ok && inserted) song->id = db.lastInsertId();
  if (status.ok && !inserted) status = forget.bind(1, song->id).run();
  if (status.ok && song->id > std::numeric_limits<std::int32_t>::max()) {
    return Status::failure(kErrorIdRange, "The catalog has run out of song ids");
  }
  return status;
}

const char kProfileColumns[] = "SELECT id, artist_key, album_key, genre_key, year, duration_ms FROM songs";

TagProfile profileOf(const Statement& read) {
  TagProfile profile;
  profile.id = static_cast<std::int32_t>(read.integer(0));
  profile.artistKey = read.text(1);
  profile.albumKey = read.text(2);
  profile.genreKey = read.text(3);
  profile.year = static_cast<int>(read.integer(4));
  profile.durationMs = static_cast<int>(read.integer(5));
  return profile;
}

}  // namespace

bool FileStamp::sameFileAs(const FileStamp& other) const {
  return size == other.size && fileTimeSecond(mtime) == fileTimeSecond(other.mtime);
}

bool isMixableByTags(const SongTags& tags) {
  return !tagKey(tags.artist).empty() || !tagKey(tags.genre).empty();
}

std::string tagKey(const std::string& value) { return core::asciiLowered(trimmed(value)); }

std::string entryPathOf(const std::string& uncPrefix, const std::string& relPath) {
  std::string path = uncPrefix + "\\" + relPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

namespace {

// SQLite's own words without the path it may have added: the explanation names
// the file itself.
std::string withoutPath(const std::string& description, const std::string& path) {
  std::string added = " (" + path + ")";
  if (description.size() > added.size() && description.compare(description.size() - added.size(), added.size(), added) == 0) {
    return description.substr(0, description.size() - added.size());
  }
  return description;
}

// A catalog that cannot be opened: which file, what is wrong with it and what to
// do, in one line, with SQLite's words in parentheses.
Status explainedOpenFailure(const std::string& path, bool create, const Status& failed) {
  std::error_code ignored;
  std::filesystem::path file = utf8Path(path);
  std::string words = " (" + withoutPath(failed.description, path) + ")";
  std::string text;
  if (failed.number == kSqliteCannotOpen || failed.number == kSqliteIoError) {
    if (std::filesystem::is_directory(file, ignored)) {
      text = path + " is a folder, not a catalog" + words + ": name the catalog's file with --db";
    } else if (create) {
      text = "unable to make the catalog " + path + words + ": check that its folder exists and that this user may "
                                                           "write it, or name another with --db";
    } else if (!std::filesystem::exists(file, ignored)) {
      text = "there is no catalog at " + path + words +
             ": make it with songlib root add FOLDER PREFIX and songlib scan, or name another with --db";
    } else {
      text = "unable to open the catalog " + path + words + ": check that this user may read it and write its folder";
    }
  } else if (failed.number == kSqliteNotADatabase) {
    text = path + " is not a songlib catalog" + words +
           ": name the catalog with --db, or move this file away and make a new one with songlib root add";
  } else if (failed.number == kSqliteCorrupt) {
    text = "the catalog " + path + " is damaged" + words +
           ": put back a copy of it, or move it away and make it anew with songlib root add and songlib scan";
  } else {
    return failed;
  }
  return Status::failure(failed.number, text);
}

// A catalog file that holds nothing, neither itself nor its write-ahead log, was
// cut short (a full disk, a copy that failed): SQLite would take it for a new,
// empty catalog, in which every song is "not found".
bool isEmptyFile(const std::string& path) {
  std::error_code error;
  std::filesystem::path file = utf8Path(path);
  if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) != 0 || error) {
    return false;
  }
  std::uintmax_t logSize = std::filesystem::file_size(utf8Path(path + "-wal"), error);
  return error || logSize == 0;
}

// Before the first write: writing into a damaged catalog spreads the damage (a
// scan that adds songs beside index entries that name no song). The whole check
// where it is cheap, that of the pages alone beyond.
Status checkIntact(Database& db, const std::string& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(utf8Path(path), error);
  bool whole = error || size <= kWholeCheckBytes;
  Statement check;
  Status status = db.prepare(whole ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)", &check);
  if (status.ok && check.step(&status) && check.text(0) != "ok") {
    return Status::failure(kSqliteCorrupt, check.text(0));
  }
  return status;
}

}  // namespace

Status Catalog::open(const std::string& path, bool create, std::unique_ptr<Catalog>* catalog, CatalogCheck check) {
  Status status = openAsIs(path, create, check, catalog);
  return status.ok ? status : explainedOpenFailure(path, create, status);
}

Status Catalog::openAsIs(const std::string& path, bool create, CatalogCheck check,
                         std::unique_ptr<Catalog>* catalog) {
  if (isEmptyFile(path)) return Status::failure(kSqliteCorrupt, "the file is empty");
  std::unique_ptr<Database> db;
  Status status = Database::open(path, create, kBusyTimeoutMs, &db);
  // No memory map: pages go through SQLite's small page cache, so that a read of
  // every song (a mix around an analysed song reads every vector) does not keep
  // the whole file resident; mapping it made the generator no faster.
  if (status.ok) status = db->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL");
  if (status.ok) status = db->exec("PRAGMA journal_mode = WAL");
  if (status.ok && check == CatalogCheck::kBeforeWriting) status = checkIntact(*db, path);
  if (!status.ok) return status;
  std::unique_ptr<Catalog> opened(new Catalog(std::move(db)));
  status = opened->migrate();
  if (status.ok) *catalog = std::move(opened);
  return status;
}

Status Catalog::openToRead(const std::string& path, std::unique_ptr<Catalog>* catalog) {
  // Reading needs no check: SQLite reports the damage a read meets.
  Status status = openAsIs(path, false, CatalogCheck::kNone, catalog);
  if (status.ok) return status;
  if (status.number != kSqliteReadOnly && status.number != kSqliteCannotOpen) {
    return explainedOpenFailure(path, false, status);
  }
  std::unique_ptr<Database> db;
  status = Database::openToRead(path, kBusyTimeoutMs, &db);
  int version = 0;
  if (status.ok) status = schemaVersion(*db, &version);
  if (status.ok && version != kSchemaVersion) {
    return Status::failure(kErrorOtherSchema, version > kSchemaVersion
                                                  ? "The catalog was made by a newer songlib"
                                                  : "The catalog is from an older songlib; its owner brings it up to "
                                                    "date with any songlib command");
  }
  if (status.ok) catalog->reset(new Catalog(std::move(db)));
  return status.ok ? status : explainedOpenFailure(path, false, status);
}

Status Catalog::migrate() {
  int version = 0;
  Status status = schemaVersion(*db_, &version);
  if (!status.ok || version == kSchemaVersion) return status;
  if (version > kSchemaVersion) {
    return Status::failure(kErrorNewerCatalog, "The catalog was made by a newer songlib");
  }
  Transaction transaction(*db_);
  status = transaction.status();
  if (status.ok) status = db_->exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  if (status.ok) status = schemaVersion(*db_, &version);  // another process may have migrated meanwhile
  for (int step = version; status.ok && step < kSchemaVersion; ++step) status = db_->exec(kMigrations[step]);
  Statement record;
  if (status.ok) status = db_->prepare("INSERT OR REPLACE INTO meta(key, value) VALUES('schema_version', ?)", &record);
  if (status.ok) status = record.bind(1, std::to_string(kSchemaVersion)).run();
  return status.ok ? transaction.commit() : status;
}

Status Catalog::setting(const std::string& key, std::string* value, bool* found) {
  *found = false;
  Statement read;
  Status status = db_->prepare("SELECT value FROM settings WHERE key = ?", &read);
  if (status.ok && read.bind(1, key).step(&status)) {
    *value = read.text(0);
    *found = true;
  }
  return status;
}

Status Catalog::setSetting(const std::string& key, const std::string& value) {
  Statement write;
  Status status = db_->prepare("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)", &write);
  return status.ok ? write.bind(1, key).bind(2, value).run() : status;
}

Status Catalog::settings(std::map<std::string, std::string>* values) {
  values->clear();
  Statement read;
  Status status = db_->prepare("SELECT key, value FROM settings ORDER BY key", &read);
  while (status.ok && read.step(&status)) (*values)[read.text(0)] = read.text(1);
  return status;
}

Status Catalog::mixSize(int* size) {
  *size = kDefaultMixSize;
  std::string value;
  bool found = false;
  Status status = setting(kMixSizeKey, &value, &found);
  if (!status.ok || !found) return status;
  try {
    int parsed = std::stoi(value);
    if (parsed > 0) *size = parsed;
  } catch (const std::exception&) {
    // A value that is not a number leaves the default in force.
  }
  return status;
}

Status Catalog::mixMinutes(int* minutes) {
  *minutes = 0;
  std::string value;
  bool found = false;
  Status status = setting(kMixMinutesKey, &value, &found);
  if (!status.ok || !found) return status;
  try {
    int parsed = std::stoi(value);
    if (parsed > 0) *minutes = parsed;
  } catch (const std::exception&) {
    // A value that is not a number leaves the length to mix.size.
  }
  return status;
}

Status Catalog::addRoot(const std::string& localPath, const std::string& uncPrefix, std::int64_t* id) {
  std::string folder = normalFolder(localPath);
  std::string prefix = uncPrefix;
  while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
  if (prefix.size() < 3 || prefix.compare(0, 2, "\\\\") != 0) {
    return Status::failure(kErrorBadRoot, "The prefix must be a UNC path such as \\\\PC\\music");
  }
  std::vector<Root> existing;
  Status status = roots(&existing);
  for (const Root& root : existing) {
    if (status.ok && (folderWithin(folder, root.localPath) || folderWithin(root.localPath, folder))) {
      status = Status::failure(kErrorBadRoot, "The folder overlaps the root " + root.localPath);
    }
    if (status.ok && core::equalsIgnoringAsciiCase(prefix, root.uncPrefix)) {
      status = Status::failure(kErrorBadRoot, "The prefix is already used by the root " + root.localPath);
    }
  }
  Statement insert;
  if (status.ok) status = db_->prepare("INSERT INTO roots(local_path, unc_prefix) VALUES(?, ?)", &insert);
  if (status.ok) status = insert.bind(1, folder).bind(2, prefix).run();
  if (status.ok) *id = db_->lastInsertId();
  return status;
}

Status Catalog::removeRoot(const std::string& name, bool* removed) {
  *removed = false;
  std::vector<Root> existing;
  Status status = roots(&existing);
  Statement remove;
  if (status.ok) status = db_->prepare("DELETE FROM roots WHERE id = ?", &remove);
  for (const Root& root : existing) {
    bool named = root.localPath == normalFolder(name) || core::equalsIgnoringAsciiCase(root.uncPrefix, name);
    if (!status.ok || !named) continue;
    status = remove.bind(1, root.id).run();
    if (status.ok) status = noteChange();
    *removed = status.ok;
  }
  return status;
}

Status Catalog::roots(std::vector<Root>* roots) {
  roots->clear();
  Statement read;
  Status status = db_->prepare("SELECT id, local_path, unc_prefix FROM roots ORDER BY id", &read);
  while (status.ok && read.step(&status)) roots->push_back({read.integer(0), read.text(1), read.text(2)});
  return status;
}

Status Catalog::songStamps(std::int64_t rootId, std::map<std::string, SongRecord>* songs) {
  return songStampsBelow(rootId, "", songs);
}

Status Catalog::songStampsBelow(std::int64_t rootId, const std::string& relPath,
                                std::map<std::string, SongRecord>* songs) {
  songs->clear();
  Statement read;
  // The songs below relPath lie between relPath/ and relPath0 ('0' follows '/'),
  // a range of the index on root and path.
  const std::string columns = "SELECT id, rel_path, size, mtime, content_hash FROM songs WHERE root_id = ?1";
  Status status = db_->prepare(
      relPath.empty() ? columns.c_str()
                      : (columns + " AND (rel_path = ?2 OR (rel_path > ?2 || '/' AND rel_path < ?2 || '0'))").c_str(),
      &read);
  if (status.ok) read.bind(1, rootId);
  if (status.ok && !relPath.empty()) read.bind(2, relPath);
  while (status.ok && read.step(&status)) {
    SongRecord& song = (*songs)[read.text(1)];
    song.id = read.integer(0);
    song.rootId = rootId;
    song.relPath = read.text(1);
    song.stamp = {read.integer(2), read.integer(3)};
    song.contentHash = static_cast<std::uint64_t>(read.integer(4));
  }
  return status;
}

Status Catalog::moveSong(const SongRecord& song) {
  Statement move;
  Status status = db_->prepare(
      "UPDATE songs SET root_id = ?1, rel_path = ?2, entry_path = ?3, file_key = ?4, size = ?5, mtime = ?6 "
      "WHERE id = ?7", &move);
  if (!status.ok) return status;
  move.bind(1, song.rootId).bind(2, song.relPath).bind(3, song.entryPath).bind(4, fileKeyOf(song.entryPath));
  return move.bind(5, song.stamp.size).bind(6, song.stamp.mtime).bind(7, song.id).run();
}

Status Catalog::noteChange() {
  Statement write;
  Status status = db_->prepare(
      "INSERT OR REPLACE INTO meta(key, value) VALUES('last_change', strftime('%s', 'now'))", &write);
  return status.ok ? write.run() : status;
}

Status Catalog::lastChange(std::int64_t* seconds) {
  *seconds = 0;
  Statement read;
  Status status = db_->prepare("SELECT value FROM meta WHERE key = 'last_change'", &read);
  if (status.ok && read.step(&status)) *seconds = read.integer(0);
  return status;
}

Status Catalog::saveSong(SongRecord* song) {
  std::vector<SongRecord> one{*song};
  Status status = saveSongs(&one);
  if (status.ok) *song = one.front();
  return status;
}

Status Catalog::saveSongs(std::vector<SongRecord>* songs) {
  // Each statement is prepared once for all the songs: parsing the SQL would
  // otherwise cost as much as writing the rows.
  Statement insert, update, forget;
  Status status = db_->prepare(kInsertSong, &insert);
  if (status.ok) status = db_->prepare(kUpdateSong, &update);
  if (status.ok) status = db_->prepare("DELETE FROM features WHERE song_id = ?", &forget);
  for (SongRecord& song : *songs) {
    if (!status.ok) break;
    status = writeSong(*db_, &song, song.id == 0 ? insert : update, forget);
  }
  return status;
}

Status Catalog::removeSong(std::int64_t id) {
  Statement remove;
  Status status = db_->prepare("DELETE FROM songs WHERE id = ?", &remove);
  return status.ok ? remove.bind(1, id).run() : status;
}

Status Catalog::loadWalk(std::vector<WalkEntry>* entries) {
  entries->clear();
  Statement read;
  std::unordered_set<std::int32_t> failed;
  Status status = failedSongs(&failed);
  if (status.ok) status = db_->prepare("SELECT id, entry_path, mixable FROM songs ORDER BY id", &read);
  while (status.ok && read.step(&status)) {
    std::int32_t id = static_cast<std::int32_t>(read.integer(0));
    entries->push_back({id, read.text(1), read.integer(2) != 0 && !failed.count(id)});
  }
  return status;
}

Status Catalog::walkEntry(std::int32_t id, WalkEntry* entry, bool* found) {
  *found = false;
  Statement read;
  Status status = db_->prepare(
      "SELECT s.id, s.entry_path, s.mixable AND NOT EXISTS "
      "(SELECT 1 FROM features f WHERE f.song_id = s.id AND f.status IN (1, 2, 3)) FROM songs s WHERE s.id = ?",
      &read);
  if (status.ok && read.bind(1, static_cast<std::int64_t>(id)).step(&status)) {
    *entry = {static_cast<std::int32_t>(read.integer(0)), read.text(1), read.integer(2) != 0};
    *found = true;
  }
  return status;
}

Status Catalog::findByEntryPathEnding(const std::string& ending, std::int32_t* id, bool* found) {
  *found = false;
  // An ending that holds a backslash names the whole file name of every path it
  // ends: the index on file names finds those few songs. Otherwise, and should
  // the index miss (a name that SQLite's trim does not take as text), every song
  // is compared.
  std::size_t separator = ending.rfind('\\');
  if (separator != std::string::npos) {
    Status status = findEnding(ending, core::asciiLowered(ending.substr(separator + 1)), id, found);
    if (!status.ok || *found) return status;
  }
  return findEnding(ending, std::string(), id, found);
}

Status Catalog::findEnding(const std::string& ending, const std::string& fileNameKey, std::int32_t* id, bool* found) {
  Statement read;
  // The comparison itself takes the paths as blobs, so that lengths and the cut
  // count bytes whatever the text's encoding; lower() folds only A-Z. Without a
  // file name, LIKE, which also folds only A-Z, first passes over the songs that
  // cannot end with the name's last plain ASCII characters, at a third of the cost.
  const std::string compare =
      " AND length(CAST(entry_path AS BLOB)) >= ?2 AND lower(substr(CAST(entry_path AS BLOB), -?2)) = ?1"
      " ORDER BY id LIMIT 1";
  Status status = db_->prepare(
      fileNameKey.empty()
          ? ("SELECT id FROM songs WHERE ?2 > 0 AND entry_path LIKE ?3" + compare).c_str()
          : ("SELECT id FROM songs WHERE file_key = ?3" + compare).c_str(),
      &read);
  if (!status.ok) return status;
  read.bind(1, core::asciiLowered(ending))
      .bind(2, static_cast<std::int64_t>(ending.size()))
      .bind(3, fileNameKey.empty() ? "%" + plainAsciiTail(ending) : fileNameKey);
  if (read.step(&status)) {
    *id = static_cast<std::int32_t>(read.integer(0));
    *found = true;
  }
  return status;
}

Status Catalog::loadTagProfiles(std::vector<TagProfile>* profiles) {
  profiles->clear();
  // Room for every song at once: a vector that grows by doubling would copy the
  // profiles read so far each time, and need twice their memory meanwhile.
  Statement count;
  Status status = db_->prepare("SELECT count(*) FROM songs", &count);
  if (status.ok && count.step(&status)) profiles->reserve(static_cast<std::size_t>(count.integer(0)));
  Statement read;
  std::unordered_set<std::int32_t> failed;
  if (status.ok) status = failedSongs(&failed);
  if (status.ok) status = db_->prepare((std::string(kProfileColumns) + " WHERE mixable = 1 ORDER BY id").c_str(), &read);
  while (status.ok && read.step(&status)) {
    if (!failed.count(static_cast<std::int32_t>(read.integer(0)))) profiles->push_back(profileOf(read));
  }
  return status;
}

Status Catalog::loadBestTagProfiles(const std::function<bool(const TagProfile&, const TagProfile&)>& before,
                                    std::size_t limit, std::vector<TagProfile>* profiles, bool* every) {
  profiles->clear();
  *every = true;
  // The last of those kept on top of the heap, to be dropped for a better one.
  auto ahead = [&before](const TagProfile& a, const TagProfile& b) {
    return before(a, b) || (!before(b, a) && a.id < b.id);
  };
  std::unordered_set<std::int32_t> failed;
  Statement read;
  Status status = failedSongs(&failed);
  if (status.ok) status = db_->prepare((std::string(kProfileColumns) + " WHERE mixable = 1 ORDER BY id").c_str(), &read);
  profiles->reserve(std::min<std::size_t>(limit, 1 << 16) + 1);
  TagProfile row;
  while (status.ok && read.step(&status)) {
    row.id = static_cast<std::int32_t>(read.integer(0));
    if (failed.count(row.id)) continue;
    row.artistKey = read.text(1);
    row.albumKey = read.text(2);
    row.genreKey = read.text(3);
    row.year = static_cast<int>(read.integer(4));
    row.durationMs = static_cast<int>(read.integer(5));
    if (profiles->size() == limit && (limit == 0 || !ahead(row, profiles->front()))) {
      *every = false;
      continue;
    }
    profiles->push_back(row);
    std::push_heap(profiles->begin(), profiles->end(), ahead);
    if (profiles->size() > limit) {
      std::pop_heap(profiles->begin(), profiles->end(), ahead);
      profiles->pop_back();
      *every = false;
    }
  }
  return status;
}

Status Catalog::failedSongs(std::unordered_set<std::int32_t>* ids) {
  ids->clear();
  Statement read;
  Status status = db_->prepare("SELECT song_id FROM features WHERE status IN (1, 2, 3)", &read);
  while (status.ok && read.step(&status)) ids->insert(static_cast<std::int32_t>(read.integer(0)));
  return status;
}

Status Catalog::fillRuleTags(const std::vector<TagProfile*>& profiles) {
  if (profiles.empty()) return Status::success();
  std::map<std::int64_t, TagProfile*> byId;
  std::string ids = "[";
  for (TagProfile* profile : profiles) {
    byId[profile->id] = profile;
    ids += (ids.size() > 1 ? "," : "") + std::to_string(profile->id);
  }
  ids += "]";
  Statement read;
  Status status = db_->prepare(
      "SELECT id, title, root_id, rel_path FROM songs WHERE id IN (SELECT value FROM json_each(?))", &read);
  if (status.ok) read.bind(1, ids);
  while (status.ok && read.step(&status)) {
    TagProfile* profile = byId[read.integer(0)];
    if (!profile) continue;
    profile->titleKey = tagKey(read.text(1));
    profile->folder = folderOf(read.integer(2), read.text(3));
  }
  return status;
}

Status Catalog::tagProfile(std::int32_t id, TagProfile* profile, bool* found) {
  *found = false;
  Statement read;
  Status status = db_->prepare((std::string(kProfileColumns) + " WHERE id = ?").c_str(), &read);
  if (status.ok && read.bind(1, std::int64_t{id}).step(&status)) {
    *profile = profileOf(read);
    *found = true;
  }
  if (status.ok && *found) status = fillRuleTags({profile});
  return status;
}

Status Catalog::stats(CatalogStats* stats) {
  *stats = CatalogStats();
  Statement read;
  Status status = db_->prepare(
      "SELECT count(*), coalesce(sum((s.mixable AND coalesce(f.status, 0) NOT IN (1, 2, 3)) OR "
      "(s.analysis_version = ?1 AND f.version = ?1 AND f.status = 0)), 0), "
      "count(DISTINCT nullif(s.artist_key, '')), count(DISTINCT nullif(s.album_key, '')), "
      "count(DISTINCT nullif(s.genre_key, '')), coalesce(sum(s.duration_ms), 0) "
      "FROM songs s LEFT JOIN features f ON f.song_id = s.id", &read);
  if (status.ok) read.bind(1, std::int64_t{analysis::kAnalysisVersion});
  if (status.ok && read.step(&status)) {
    stats->songs = read.integer(0);
    stats->mixable = read.integer(1);
    stats->artists = read.integer(2);
    stats->albums = read.integer(3);
    stats->genres = read.integer(4);
    stats->totalDurationMs = read.integer(5);
  }
  Statement analysed;
  if (status.ok) {
    status = db_->prepare(
        "SELECT f.status, count(*) FROM songs s JOIN features f ON f.song_id = s.id "
        "WHERE s.analysis_version = ?1 AND f.version = ?1 GROUP BY f.status", &analysed);
  }
  if (status.ok) analysed.bind(1, std::int64_t{analysis::kAnalysisVersion});
  std::int64_t done = 0;
  while (status.ok && analysed.step(&status)) {
    std::int64_t count = analysed.integer(1);
    done += count;
    switch (analysed.integer(0)) {
      case 0: stats->analysed += count; break;
      case 1: stats->cannotDecode += count; break;
      case 2: stats->silent += count; break;
      case 3: stats->tooShort += count; break;
      default: stats->unreadable += count; break;
    }
  }
  stats->pendingAnalysis = stats->songs - done;
  Statement perRoot;
  if (status.ok) {
    status = db_->prepare(
        "SELECT r.unc_prefix, count(s.id) FROM roots r LEFT JOIN songs s ON s.root_id = r.id "
        "GROUP BY r.id ORDER BY r.id", &perRoot);
  }
  while (status.ok && perRoot.step(&status)) stats->songsPerRoot.emplace_back(perRoot.text(0), perRoot.integer(1));
  return status;
}

}  // namespace songlib
