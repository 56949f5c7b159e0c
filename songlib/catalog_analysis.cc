// The catalog's audio features, library statistics and mix history.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "songlib/catalog.h"
#include "songlib/errors.h"
#include "songlib/utf8_path.h"
#include "songlib/mix_rules.h"

namespace songlib {

using analysis::AnalysisStatus;
using analysis::FeatureValues;
using analysis::FeatureVector;
using analysis::kAnalysisVersion;

namespace {

// The numbers the features table keeps for each outcome.
std::int64_t statusCode(AnalysisStatus status) {
  // These numbers are stored, and the queries below use them as literals: kAnalysedJoin selects on
  // 0 and songsToAnalyse on 4. Renumbering would misread rows already written.
  switch (status) {
    case AnalysisStatus::ok: return 0;
    case AnalysisStatus::cannotDecode: return 1;
    case AnalysisStatus::silent: return 2;
    case AnalysisStatus::tooShort: return 3;
    case AnalysisStatus::unreadable: return 4;
  }
  return 1;
}

// Statistics as blobs: one 64-bit IEEE double per feature, little-endian.
std::string encodeValues(const FeatureValues& values) {
  std::string blob(values.size() * 8, '\0');
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &values[i], sizeof bits);
    // Shifting out the lowest byte first gives the same blob on any machine: 1.0 has the bits
    // 0x3FF0000000000000 and becomes six zero bytes, then 0xF0 and 0x3F.
    for (int b = 0; b < 8; ++b) blob[i * 8 + b] = static_cast<char>((bits >> (8 * b)) & 0xff);
  }
  return blob;
}

// Undoes encodeValues. A blob of another length, such as one written for a different number of
// features, is refused before any value is touched.
bool decodeValues(const std::string& blob, FeatureValues* values) {
  if (blob.size() != values->size() * 8) return false;
  for (std::size_t i = 0; i < values->size(); ++i) {
    std::uint64_t bits = 0;
    for (int b = 0; b < 8; ++b) bits |= std::uint64_t{static_cast<unsigned char>(blob[i * 8 + b])} << (8 * b);
    std::memcpy(&(*values)[i], &bits, sizeof bits);
  }
  return true;
}

// Rows of songs analysed without failure by the current analysis.
const char kAnalysedJoin[] =
    " FROM songs s JOIN features f ON f.song_id = s.id "
    "WHERE s.analysis_version = ?1 AND f.version = ?1 AND f.status = 0";

}  // namespace

// Copies the tags themselves, so two songs do not share them. The copy is made before the old tags
// are released, so a song may be assigned to itself.
FeatureSong& FeatureSong::operator=(const FeatureSong& other) {
  id = other.id;
  durationMs = other.durationMs;
  features = other.features;
  tags_ = other.tags_ ? std::make_unique<MixTags>(*other.tags_) : nullptr;
  return *this;
}

// Songs without tags share one empty constant object, so callers need no null check.
const MixTags& FeatureSong::tags() const {
  static const MixTags kNone;
  return tags_ ? *tags_ : kNone;
}

MixTags& FeatureSong::tagsToFill() {
  if (!tags_) tags_ = std::make_unique<MixTags>();
  return *tags_;
}

Status Catalog::songsToAnalyse(std::vector<PendingAnalysis>* songs) {
  songs->clear();
  Statement read;
  // A song without a features row has a NULL f.version: IS NOT counts that as different, where !=
  // would yield NULL and drop the song. Status 4, unreadable, is picked again on each call even at
  // the current version.
  Status status = db_->prepare(
      "SELECT s.id, r.local_path, s.rel_path, s.size, s.mtime FROM songs s JOIN roots r ON r.id = s.root_id "
      "LEFT JOIN features f ON f.song_id = s.id WHERE s.analysis_version != ?1 OR f.version IS NOT ?1 "
      "OR f.status = 4 ORDER BY s.id", &read);
  if (status.ok) read.bind(1, std::int64_t{kAnalysisVersion});
  while (status.ok && read.step(&status)) {
    PendingAnalysis song;
    song.id = read.integer(0);
    song.path = utf8Join(read.text(1), read.text(2));
    // Size and mtime as the catalog had them at listing; storeAnalysis accepts the result only
    // while they still match.
    song.stamp = {read.integer(3), read.integer(4)};
    songs->push_back(std::move(song));
  }
  return status;
}

// The version mark and the features row are written in one transaction, so neither stands without
// the other. An ok status with stored false means that the song was gone or changed and nothing
// was kept.
Status Catalog::storeAnalysis(const PendingAnalysis& song, AnalysisStatus result, const FeatureVector& features,
                              bool* stored, const std::string& reason) {
  *stored = false;
  Transaction transaction(*db_);
  Status status = transaction.status();
  Statement mark;
  if (status.ok) {
    status = db_->prepare(
        "UPDATE songs SET analysis_version = ?1 WHERE id = ?2 AND size = ?3 AND mtime = ?4", &mark);
  }
  if (status.ok) {
    status = mark.bind(1, std::int64_t{kAnalysisVersion}).bind(2, song.id).bind(3, song.stamp.size)
                 .bind(4, song.stamp.mtime).run();
  }
  if (!status.ok || db_->changes() == 0) return status;  // gone or changed: the rollback keeps the catalog as it was
  Statement write;
  status = db_->prepare(
      "INSERT OR REPLACE INTO features(song_id, version, status, vector, error) VALUES(?, ?, ?, ?, ?)", &write);
  if (status.ok) {
    write.bind(1, song.id).bind(2, std::int64_t{kAnalysisVersion}).bind(3, statusCode(result));
    // Only a success keeps its vector and only a failure its reason; the other column gets an
    // empty value.
    write.bindBlob(4, result == AnalysisStatus::ok ? analysis::encodeFeatures(features) : std::string());
    write.bind(5, result == AnalysisStatus::ok ? std::string() : reason);
    status = write.run();
  }
  // Comes before the commit, so that a failure here undoes the analysis too.
  if (status.ok) status = noteChange();
  if (status.ok) status = transaction.commit();
  *stored = status.ok;
  return status;
}

Status Catalog::analysisFailures(AnalysisStatus kind, std::vector<StoredFailure>* failures) {
  failures->clear();
  Statement read;
  // Both versions must be current: a song that failed in another version is pending in
  // songsToAnalyse and is not reported here.
  Status status = db_->prepare(
      "SELECT r.local_path, s.rel_path, f.error FROM songs s JOIN roots r ON r.id = s.root_id "
      "JOIN features f ON f.song_id = s.id WHERE s.analysis_version = ?1 AND f.version = ?1 AND f.status = ?2 "
      "ORDER BY s.id", &read);
  if (status.ok) read.bind(1, std::int64_t{kAnalysisVersion}).bind(2, statusCode(kind));
  while (status.ok && read.step(&status)) {
    failures->push_back({(std::filesystem::path(read.text(0)) / read.text(1)).string(), read.text(2)});
  }
  return status;
}

Status Catalog::loadFeatureVectors(std::vector<FeatureVector>* vectors) {
  vectors->clear();
  Statement read;
  // The rows carry no id and come in no set order, and blobs that do not decode are passed over,
  // so the vectors cannot be matched to songs by position.
  Status status = db_->prepare((std::string("SELECT f.vector") + kAnalysedJoin).c_str(), &read);
  if (status.ok) read.bind(1, std::int64_t{kAnalysisVersion});
  while (status.ok && read.step(&status)) {
    if (auto vector = analysis::decodeFeatures(read.blob(0))) vectors->push_back(*vector);
  }
  return status;
}

Status Catalog::saveFeatureStatistics(const analysis::LibraryStatistics& statistics) {
  Statement write;
  Status status = db_->prepare(
      "INSERT OR REPLACE INTO feature_statistics(version, song_count, mean, deviation) VALUES(?, ?, ?, ?)", &write);
  if (!status.ok) return status;
  // Filed under the analysis version, the only one featureStatistics asks for, so figures from
  // another version are not applied to current vectors.
  write.bind(1, std::int64_t{kAnalysisVersion}).bind(2, static_cast<std::int64_t>(statistics.songCount));
  write.bindBlob(3, encodeValues(statistics.mean)).bindBlob(4, encodeValues(statistics.deviation));
  return write.run();
}

// Having no figures for the current version is no error: the status is ok and found stays false.
// The caller's statistics are replaced only when both blobs decode.
Status Catalog::featureStatistics(analysis::LibraryStatistics* statistics, bool* found) {
  *found = false;
  Statement read;
  Status status =
      db_->prepare("SELECT song_count, mean, deviation FROM feature_statistics WHERE version = ?", &read);
  if (status.ok && read.bind(1, std::int64_t{kAnalysisVersion}).step(&status)) {
    analysis::LibraryStatistics loaded;
    loaded.songCount = static_cast<std::size_t>(read.integer(0));
    *found = decodeValues(read.blob(1), &loaded.mean) && decodeValues(read.blob(2), &loaded.deviation);
    if (*found) *statistics = loaded;
  }
  return status;
}

Status Catalog::loadFeatureSongs(std::vector<FeatureSong>* songs) {
  songs->clear();
  Statement read;
  Status status = db_->prepare(
      (std::string("SELECT s.id, f.vector, s.artist_key, s.album_key, s.genre_key, s.title, s.duration_ms, "
                   "s.root_id, s.rel_path") +
       kAnalysedJoin + " ORDER BY s.id").c_str(),
      &read);
  if (status.ok) read.bind(1, std::int64_t{kAnalysisVersion});
  while (status.ok && read.step(&status)) {
    int size = 0;
    const void* blob = read.blobView(1, &size);
    // A vector takes 4 bytes per feature, unlike the 8 of the statistics. Testing the length first
    // spares the copy into a string for rows that cannot decode.
    if (!blob || size != static_cast<int>(analysis::kFeatureCount * 4)) continue;
    std::optional<FeatureVector> vector =
        analysis::decodeFeatures(std::string(static_cast<const char*>(blob), static_cast<std::size_t>(size)));
    if (!vector) continue;
    FeatureSong song;
    song.id = static_cast<std::int32_t>(read.integer(0));
    song.features = *vector;
    MixTags& tags = song.tagsToFill();
    tags.artistKey = read.text(2);
    tags.albumKey = read.text(3);
    tags.genreKey = read.text(4);
    // The other keys are stored ready-made, but the title key is worked out from the title on each
    // load, here as in fillMixTags.
    tags.titleKey = tagKey(read.text(5));
    song.durationMs = static_cast<int>(read.integer(6));
    tags.folder = folderOf(read.integer(7), read.text(8));
    songs->push_back(std::move(song));
  }
  return status;
}

Status Catalog::loadSoundVectors(std::vector<FeatureSong>* songs) {
  songs->clear();
  // A changed song loses its feature row (saveSong), so the table alone tells.
  Statement count;
  Status status = db_->prepare("SELECT count(*) FROM features", &count);
  // The count includes failed and outdated rows, so it may reserve more than is filled.
  if (status.ok && count.step(&status)) songs->reserve(static_cast<std::size_t>(count.integer(0)));
  Statement read;
  // Nearly every row qualifies: one pass over the table in id order costs less
  // than a walk of the status index that looks each row up.
  if (status.ok) {
    status = db_->prepare(
        "SELECT song_id, vector FROM features NOT INDEXED WHERE version = ? AND status = 0 ORDER BY song_id", &read);
  }
  if (status.ok) read.bind(1, std::int64_t{kAnalysisVersion});
  while (status.ok && read.step(&status)) {
    int size = 0;
    const void* bytes = read.blobView(1, &size);
    if (!bytes) continue;
    // The vector is decoded straight into the new element, without a copy in between; this is why
    // a failed decode has to remove the element again.
    songs->emplace_back();
    FeatureSong& song = songs->back();
    // A vector of another field count is left out.
    if (!analysis::decodeFeatures(bytes, static_cast<std::size_t>(size), &song.features)) {
      songs->pop_back();
      continue;
    }
    // Tags and duration are not read here; fillMixTags adds them for the songs that need them.
    song.id = static_cast<std::int32_t>(read.integer(0));
  }
  return status;
}

// Reads the tags of the given songs with one statement instead of one per song. A song with no row
// is left as it was, and of two entries with the same id only the later is filled.
Status Catalog::fillMixTags(const std::vector<FeatureSong*>& songs) {
  if (songs.empty()) return Status::success();
  std::map<std::int64_t, FeatureSong*> byId;
  std::string ids = "[";
  for (FeatureSong* song : songs) {
    byId[song->id] = song;
    // The ids travel as one JSON array, so a single parameter holds any number of them: 7 and 12
    // make [7,12]. A length above 1 means that an id already follows the bracket and a comma is
    // due.
    ids += (ids.size() > 1 ? "," : "") + std::to_string(song->id);
  }
  ids += "]";
  Statement read;
  Status status = db_->prepare(
      "SELECT id, artist_key, album_key, genre_key, title, duration_ms, root_id, rel_path FROM songs "
      "WHERE id IN (SELECT value FROM json_each(?))", &read);
  if (status.ok) read.bind(1, ids);
  while (status.ok && read.step(&status)) {
    FeatureSong* song = byId[read.integer(0)];
    if (!song) continue;
    MixTags& tags = song->tagsToFill();
    tags.artistKey = read.text(1);
    tags.albumKey = read.text(2);
    tags.genreKey = read.text(3);
    tags.titleKey = tagKey(read.text(4));
    song->durationMs = static_cast<int>(read.integer(5));
    tags.folder = folderOf(read.integer(6), read.text(7));
  }
  return status;
}

// Finds the nearest songs in one pass, without holding every vector in memory. The mustHave song
// bypasses the heap and is returned whatever its distance, so up to limit + 1 songs come back, in
// id order. The flag every turns false once a song is dropped for its distance.
Status Catalog::loadNearestSoundVectors(const std::function<double(const analysis::FeatureVector&)>& distanceOf,
                                        std::size_t limit, std::int32_t mustHave, std::vector<FeatureSong>* songs,
                                        bool* every) {
  songs->clear();
  *every = true;
  struct Near {
    double distance;
    std::int32_t id;
    analysis::FeatureVector features;
  };
  // The farthest of those kept on top, to be dropped for a nearer one.
  auto farther = [](const Near& a, const Near& b) { return a.distance != b.distance ? a.distance < b.distance : a.id < b.id; };
  std::vector<Near> kept;
  // One place more than limit, because a song is pushed before the farthest is popped and because
  // wanted is added at the end.
  kept.reserve(limit + 1);
  Near wanted{0, 0, {}};
  bool haveWanted = false;
  Statement read;
  Status status = db_->prepare(
      "SELECT song_id, vector FROM features NOT INDEXED WHERE version = ? AND status = 0 ORDER BY song_id", &read);
  if (status.ok) read.bind(1, std::int64_t{kAnalysisVersion});
  Near row{0, 0, {}};
  while (status.ok && read.step(&status)) {
    int size = 0;
    const void* bytes = read.blobView(1, &size);
    if (!bytes || !analysis::decodeFeatures(bytes, static_cast<std::size_t>(size), &row.features)) continue;
    row.id = static_cast<std::int32_t>(read.integer(0));
    row.distance = distanceOf(row.features);
    if (row.id == mustHave) {
      wanted = row;
      haveWanted = true;
      continue;
    }
    // With limit 2 and distances 5, 3 and 4 for ids 1, 2 and 3, the third row beats the 5 at the
    // front, so it goes in and the 5 comes out. Rows arrive by rising id and ties favour the lower
    // id, so a row that only equals the front is dropped.
    if (kept.size() == limit && !farther(row, kept.front())) {
      *every = false;
      continue;
    }
    kept.push_back(row);
    std::push_heap(kept.begin(), kept.end(), farther);
    if (kept.size() > limit) {
      std::pop_heap(kept.begin(), kept.end(), farther);
      kept.pop_back();
      *every = false;
    }
  }
  if (!status.ok) return status;
  if (haveWanted) kept.push_back(wanted);
  std::sort(kept.begin(), kept.end(), [](const Near& a, const Near& b) { return a.id < b.id; });
  songs->reserve(kept.size());
  for (Near& near : kept) {
    songs->emplace_back();
    songs->back().id = near.id;
    songs->back().features = near.features;
  }
  return status;
}

// With an ok status, found is false for a song with no row, a failed analysis, another version or
// a vector that does not decode.
Status Catalog::songFeatures(std::int32_t id, analysis::FeatureVector* features, bool* found) {
  *found = false;
  Statement read;
  Status status = db_->prepare("SELECT vector FROM features WHERE song_id = ? AND version = ? AND status = 0", &read);
  if (status.ok && read.bind(1, std::int64_t{id}).bind(2, std::int64_t{kAnalysisVersion}).step(&status)) {
    int size = 0;
    const void* bytes = read.blobView(0, &size);
    *found = bytes && analysis::decodeFeatures(bytes, static_cast<std::size_t>(size), features);
  }
  return status;
}

Status Catalog::hasFeatures(std::int32_t id, bool* analysed) {
  *analysed = false;
  Statement read;
  // Unlike songFeatures, this also needs the song's own version mark to be current, and it does
  // not look at the vector.
  Status status = db_->prepare((std::string("SELECT count(*)") + kAnalysedJoin + " AND s.id = ?2").c_str(), &read);
  if (status.ok && read.bind(1, std::int64_t{kAnalysisVersion}).bind(2, std::int64_t{id}).step(&status)) {
    *analysed = read.integer(0) > 0;
  }
  return status;
}

// New songs go in and the oldest go out in one transaction, so a failure on the way leaves the
// history as it was.
Status Catalog::recordMixHistory(const std::vector<std::int32_t>& songIds) {
  Transaction transaction(*db_);
  Status status = transaction.status();
  Statement insert;
  if (status.ok) status = db_->prepare("INSERT INTO mix_history(song_id) VALUES(?)", &insert);
  for (std::int32_t id : songIds) {
    if (status.ok) status = insert.bind(1, std::int64_t{id}).run();
  }
  Statement trim;
  if (status.ok) {
    // With a history size of 100 and a highest seq of 250, rows up to 150 go and 151 to 250 stay.
    // In an empty table max is NULL, so nothing is deleted.
    status = db_->prepare("DELETE FROM mix_history WHERE seq <= (SELECT max(seq) FROM mix_history) - ?", &trim);
  }
  if (status.ok) status = trim.bind(1, std::int64_t{kMixHistorySize}).run();
  return status.ok ? transaction.commit() : status;
}

Status Catalog::mixHistory(std::vector<std::int32_t>* songIds) {
  songIds->clear();
  Statement read;
  Status status = db_->prepare("SELECT song_id FROM mix_history ORDER BY seq DESC LIMIT ?", &read);
  if (status.ok) read.bind(1, std::int64_t{kMixHistorySize});
  while (status.ok && read.step(&status)) songIds->push_back(static_cast<std::int32_t>(read.integer(0)));
  return status;
}

}  // namespace songlib
