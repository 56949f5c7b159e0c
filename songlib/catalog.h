#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "songlib/analysis/analyser.h"
#include "songlib/analysis/feature_space.h"
#include "songlib/analysis/feature_vector.h"
#include "songlib/sqlite_db.h"

namespace songlib {

/// File name of the catalog beside the executables.
extern const char kCatalogFileName[];
/// Default length of a mix, and the setting key that overrides it.
extern const char kMixSizeKey[];
constexpr int kDefaultMixSize = 20;
/// Setting key of a mix's length in minutes; unset or 0: the length is mix.size.
extern const char kMixMinutesKey[];
/// The most songs a mix may have, whatever its length setting says.
constexpr int kMaxMixSize = 1000;
/// The most minutes a mix may last.
constexpr int kMaxMixMinutes = 24 * 60;
/// How many of the most recently mixed songs the library remembers.
constexpr int kMixHistorySize = 200;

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
  std::int64_t mtime = 0;  ///< std::filesystem's file time, in nanoseconds of its clock
  bool operator==(const FileStamp& other) const { return size == other.size && mtime == other.mtime; }
  /// The same file as both systems can tell: the same size, and modification
  /// times in the same whole second (Windows gives whole seconds, Linux
  /// nanoseconds), so that a catalog scanned on one system is not read again on
  /// the other.
  bool sameFileAs(const FileStamp& other) const;
};

/// A song as the catalog holds it.
struct SongRecord {
  std::int64_t id = 0;
  std::int64_t rootId = 0;
  std::string relPath;    ///< below the root, '/' between the parts
  std::string entryPath;  ///< UNC path with backslashes, as players and playlists use it
  FileStamp stamp;
  std::uint64_t contentHash = 0;  ///< contentHashOf() the file; 0: not known
  SongTags tags;
  bool mixable = false;
};

/// What the generator's walk needs of each song, in position order.
struct WalkEntry {
  std::int32_t id = 0;
  std::string entryPath;
  bool mixable = false;  ///< by its tags and not failed at analysis; an analysed song is mixable too (hasFeatures)
};

/// What the tag mixer compares: the case-folded tag keys.
struct TagProfile {
  std::int32_t id = 0;
  std::string artistKey;
  std::string albumKey;
  std::string genreKey;
  int year = 0;
  int durationMs = 0;
  std::string titleKey;
  std::string folder;  ///< for the variety rules: folderOf() its root and path
};

/// A song that needs audio analysis: never analysed, changed since, or analysed by
/// another version of the analysis.
struct PendingAnalysis {
  std::int64_t id = 0;
  std::string path;  ///< the local file
  FileStamp stamp;   ///< as scanned; a result for a file changed since is not kept
};

/// A song whose analysis failed, and why.
struct StoredFailure {
  std::string path;    ///< the local file
  std::string reason;  ///< the analysis's error text
};

/// What the feature mixer weighs of a song beside its sound.
struct MixTags {
  std::string artistKey;
  std::string albumKey;
  std::string genreKey;
  std::string titleKey;
  std::string folder;  ///< for the variety rules: folderOf() its root and path
};

/// What the feature mixer needs of an analysed song. A mix reads the sound of
/// every song but the tags of only the few near the seed, so the tags take room
/// only once they are filled in.
struct FeatureSong {
  FeatureSong() = default;
  FeatureSong(const FeatureSong& other) { *this = other; }
  FeatureSong(FeatureSong&&) = default;
  FeatureSong& operator=(const FeatureSong& other);
  FeatureSong& operator=(FeatureSong&&) = default;

  /// The tags; all empty until filled in.
  const MixTags& tags() const;
  /// The tags to fill in.
  MixTags& tagsToFill();

  std::int32_t id = 0;
  int durationMs = 0;
  analysis::FeatureVector features;

 private:
  std::unique_ptr<MixTags> tags_;
};

/// Figures of the catalog.
struct CatalogStats {
  std::int64_t songs = 0;
  std::int64_t mixable = 0;  ///< mixable by tags, or analysed without failure
  std::int64_t artists = 0;
  std::int64_t albums = 0;
  std::int64_t genres = 0;
  std::int64_t totalDurationMs = 0;
  std::int64_t analysed = 0;  ///< songs analysed by the current analysis, with features
  std::int64_t cannotDecode = 0;  ///< analysis failed: the file cannot be decoded
  std::int64_t silent = 0;        ///< analysis failed: the song is silent
  std::int64_t tooShort = 0;      ///< analysis failed: shorter than the analysis needs
  std::int64_t unreadable = 0;    ///< the file could not be read (permission, lock, gone): tried again
  std::int64_t pendingAnalysis = 0;  ///< not yet analysed by the current analysis
  std::vector<std::pair<std::string, std::int64_t>> songsPerRoot;  ///< UNC prefix, count
};

/// A song is mixable by tags when it names an artist or a genre; a song whose
/// analysis failed is mixable in no way.
bool isMixableByTags(const SongTags& tags);
/// The key under which a tag value is compared: trimmed, A-Z as a-z.
std::string tagKey(const std::string& value);
/// The entry path of a file below a root: prefix, backslash, relPath with
/// backslashes.
std::string entryPathOf(const std::string& uncPrefix, const std::string& relPath);

/// Whether Catalog::open checks the catalog before anything is written.
enum class CatalogCheck {
  kBeforeWriting,  ///< refuse a damaged catalog (see Catalog::open)
  kNone,           ///< no check: a writer of a few rows that must start at once
};

/// Catalog files up to this size get the whole check (indexes against their
/// tables); larger ones the check of their pages alone, which is cheaper.
constexpr std::uintmax_t kWholeCheckBytes = 16u << 20;

/// The song catalog in one SQLite file. WAL journal: a scan writes while a
/// generator reads; writers take the lock with a busy time-out. One thread per
/// Catalog object; open one per process and thread.
class Catalog {
 public:
  /// Opens the catalog at path and brings its schema up to date. create: make a
  /// new catalog when none exists (otherwise a missing file is an error). A
  /// catalog that cannot be opened (none there, a folder, no database, damaged)
  /// fails with a description that names the file and what to do. An existing
  /// file that is empty (and has no write-ahead log) is damaged, never taken
  /// for a new catalog. With kBeforeWriting the catalog is checked before the
  /// first write (SQLite's integrity_check up to kWholeCheckBytes, quick_check
  /// beyond) and a damaged one is refused, so that nothing is written into it.
  static Status open(const std::string& path, bool create, std::unique_ptr<Catalog>* catalog,
                     CatalogCheck check = CatalogCheck::kBeforeWriting);
  /// Opens an existing catalog for reading: as open does where the user may
  /// write it, read-only otherwise (then every write fails, and a catalog of an
  /// older schema cannot be read until its owner runs songlib once).
  static Status openToRead(const std::string& path, std::unique_ptr<Catalog>* catalog);

  Database& database() { return *db_; }

  Status setting(const std::string& key, std::string* value, bool* found);
  Status setSetting(const std::string& key, const std::string& value);
  Status settings(std::map<std::string, std::string>* values);
  /// mix.size, or kDefaultMixSize when unset or not a positive number.
  Status mixSize(int* size);
  /// mix.minutes, or 0 (length by mix.size) when unset or not a positive number.
  Status mixMinutes(int* minutes);

  /// Adds a root; an error when the folder or the prefix is already a root or the
  /// folder lies inside or around another root.
  Status addRoot(const std::string& localPath, const std::string& uncPrefix, std::int64_t* id);
  /// Removes the root whose folder or prefix is name, with its songs; removed
  /// false when there is none.
  Status removeRoot(const std::string& name, bool* removed);
  Status roots(std::vector<Root>* roots);

  /// The songs of a root by relPath, with id, stamp and content hash.
  Status songStamps(std::int64_t rootId, std::map<std::string, SongRecord>* songs);
  /// The same for the songs at relPath or below it (relPath's parts separated
  /// by '/'; empty: the whole root).
  Status songStampsBelow(std::int64_t rootId, const std::string& relPath, std::map<std::string, SongRecord>* songs);
  /// Gives the song of song.id the root, paths and stamp of song, keeping its
  /// tags and its audio analysis: the same file under another name.
  Status moveSong(const SongRecord& song);
  /// Records now as the time of the catalog's last change of songs or analysis;
  /// call it within the transaction of the change.
  Status noteChange();
  /// Seconds since 1970 (UTC) of the last noteChange(); 0 when none was made.
  Status lastChange(std::int64_t* seconds);
  /// Inserts song (id 0) or updates the song of its id; a changed file loses its
  /// audio analysis.
  Status saveSong(SongRecord* song);
  /// saveSong() for each song in turn, the statements prepared once; each song gets
  /// its id. Call it within a Transaction, as a scan does for each batch.
  Status saveSongs(std::vector<SongRecord>* songs);
  Status removeSong(std::int64_t id);

  /// Every song in position order (by id).
  Status loadWalk(std::vector<WalkEntry>* entries);
  /// The song at the lowest position whose entry path ends with ending, byte for
  /// byte but for the case of A-Z (bound to no separator); *found false when
  /// none does or ending is empty. One query.
  Status findByEntryPathEnding(const std::string& ending, std::int32_t* id, bool* found);
  /// The walk entry of the song id; *found false when there is none.
  Status walkEntry(std::int32_t id, WalkEntry* entry, bool* found);
  /// The tag profiles of the songs mixable by tags, less those whose analysis
  /// failed (they cannot be decoded, are silent or too short to be songs); title
  /// keys and folders are left empty (fillRuleTags()).
  Status loadTagProfiles(std::vector<TagProfile>* profiles);
  /// The first limit of those profiles in the order before gives (a strict weak
  /// order; ties to the lower id), in any order; *every tells whether these are all
  /// of them. Reads the rows one at a time, so memory holds limit profiles whatever
  /// the library's size.
  Status loadBestTagProfiles(const std::function<bool(const TagProfile&, const TagProfile&)>& before,
                             std::size_t limit, std::vector<TagProfile>* profiles, bool* every);
  /// Fills in the title key and folder of each profile, in one query.
  Status fillRuleTags(const std::vector<TagProfile*>& profiles);
  /// The songs whose analysis, by whichever version, found no music in them: they
  /// cannot be decoded, are silent or too short. A changed file loses its verdict.
  Status failedSongs(std::unordered_set<std::int32_t>* ids);
  /// The profile of one song, with its title key and folder.
  Status tagProfile(std::int32_t id, TagProfile* profile, bool* found);
  Status stats(CatalogStats* stats);

  // Audio analysis. A song's features count when the song's analysis_version and
  // its feature row both carry the current analysis::kAnalysisVersion; a scan that
  // sees a changed file resets analysis_version, so the song is analysed again.

  /// The songs whose analysis is missing or stale, or whose file could not be read
  /// last time, in id order.
  Status songsToAnalyse(std::vector<PendingAnalysis>* songs);
  /// Stores the result of one song's analysis in its own transaction; features is
  /// read only when status is ok. stored is false when the song is gone or its file
  /// was scanned as changed meanwhile (the result is then dropped).
  /// reason: why the analysis failed, kept with a failure (ignored when ok).
  Status storeAnalysis(const PendingAnalysis& song, analysis::AnalysisStatus status,
                       const analysis::FeatureVector& features, bool* stored,
                       const std::string& reason = std::string());
  /// The songs whose current analysis ended as kind, with the reason stored, in id
  /// order. Unreadable songs are also among songsToAnalyse(): they are tried again.
  Status analysisFailures(analysis::AnalysisStatus kind, std::vector<StoredFailure>* failures);
  /// The feature vectors of every song analysed without failure.
  Status loadFeatureVectors(std::vector<analysis::FeatureVector>* vectors);
  /// Replaces the library statistics of the current analysis version.
  Status saveFeatureStatistics(const analysis::LibraryStatistics& statistics);
  /// The stored statistics of the current analysis version; found false if none.
  Status featureStatistics(analysis::LibraryStatistics* statistics, bool* found);
  /// The songs analysed without failure, with their tag keys, in id order.
  Status loadFeatureSongs(std::vector<FeatureSong>* songs);
  /// The same songs with id and features only (tags left empty), in id order.
  Status loadSoundVectors(std::vector<FeatureSong>* songs);
  /// The limit songs analysed without failure whose features lie nearest by
  /// distanceOf (ties to the lower id), and song mustHave, with id and features only,
  /// in id order; *every tells whether these are all the analysed songs. Reads the
  /// rows one at a time, so memory holds limit songs whatever the library's size.
  Status loadNearestSoundVectors(const std::function<double(const analysis::FeatureVector&)>& distanceOf,
                                 std::size_t limit, std::int32_t mustHave, std::vector<FeatureSong>* songs,
                                 bool* every);
  /// Fills in the tag keys, folder and duration of each song from the catalog, in one query.
  Status fillMixTags(const std::vector<FeatureSong*>& songs);
  /// The features of song id from its current analysis; found false when it has none.
  Status songFeatures(std::int32_t id, analysis::FeatureVector* features, bool* found);
  /// Whether song id has features of the current analysis.
  Status hasFeatures(std::int32_t id, bool* analysed);

  /// Appends the songs of a mix to the history and forgets all but the latest
  /// kMixHistorySize entries.
  Status recordMixHistory(const std::vector<std::int32_t>& songIds);
  /// The remembered songs, the most recently mixed first.
  Status mixHistory(std::vector<std::int32_t>* songIds);

 private:
  explicit Catalog(std::unique_ptr<Database> db) : db_(std::move(db)) {}
  /// open, with SQLite's own description of a failure.
  static Status openAsIs(const std::string& path, bool create, CatalogCheck check,
                         std::unique_ptr<Catalog>* catalog);
  Status migrate();
  // The lowest song whose entry path ends with ending; with a fileNameKey, among
  // the songs whose lowered file name it is.
  Status findEnding(const std::string& ending, const std::string& fileNameKey, std::int32_t* id, bool* found);
  std::unique_ptr<Database> db_;
};

}  // namespace songlib
