#include "songlib/catalog_library.h"

#include <filesystem>

#include "songlib/errors.h"
#include "songlib/mixer_kind.h"
#include "songlib/seed_file.h"
#include "songlib/utf8_path.h"

namespace songlib {
namespace {

// A catalog that the user may read but not write, or whose folder the user may
// not write (where its write-ahead log would go).
bool canOnlyBeRead(const Status& status) {
  return status.number == kSqliteReadOnly || status.number == kSqliteCannotOpen;
}

Status notOpen() { return Status::failure(kErrorNotOpen, "The catalog is not open"); }

}  // namespace

CatalogLibrary::CatalogLibrary(std::string catalogPath, bool recordHistory, Notice onNotice)
    : path_(std::move(catalogPath)), recordHistory_(recordHistory), onNotice_(std::move(onNotice)) {}

CatalogLibrary::~CatalogLibrary() = default;

Status CatalogLibrary::open() {
  if (catalog_) return Status::success();
  if (path_.empty()) return Status::failure(kErrorNotOpen, "The catalog's place is unknown");
  // Mixes that are only shown read the catalog, also one the user may not write.
  if (!recordHistory_) return Catalog::openToRead(path_, &catalog_);
  Status status = openToRecord();
  // The generator writes only its mix history, which may be lost: its end need
  // not wait for the disk.
  if (status.ok && recordHistory_) catalog_->database().keepLogOnClose();
  return status;
}

// A catalog this user may not write (its owner ran songlib as another user)
// still gives the mix, unrecorded.
Status CatalogLibrary::openToRecord() {
  // The generator writes a few rows of history and must start at once: no check
  // of the whole catalog (SQLite reports the damage a read or write meets).
  Status status = Catalog::open(path_, false, &catalog_, CatalogCheck::kNone);
  if (status.ok || !canOnlyBeRead(status)) return status;
  Status written = status;
  status = Catalog::openToRead(path_, &catalog_);
  if (status.ok) {
    recordHistory_ = false;
    tellNotKept(written);
  }
  return status;
}

Status CatalogLibrary::findSong(const std::string& matchName, FoundSong* song) {
  Status status = findInCatalog(matchName, song);
  if (!status.ok || song->finding != SongFinding::kNotFound || !intake_ || !recordHistory_) return status;
  return takeIn(matchName, song);
}

// A song new to the catalog whose file is there (copied in moments ago, before
// the library followed) is scanned and analysed now, so that it mixes at once.
Status CatalogLibrary::takeIn(const std::string& matchName, FoundSong* song) {
  std::vector<Root> roots;
  Status status = catalog_->roots(&roots);
  if (!status.ok) return status;
  for (const std::string& file : seedFilesOf(roots, matchName)) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(utf8Path(file), error)) continue;
    std::string report;
    Status taken = intake_->takeIn(path_, file, &report);
    if (!taken.ok) {
      tell(matchName + " is new to the library and could not be taken in: " + taken.description);
      return Status::success();
    }
    status = findInCatalog(matchName, song);
    if (!status.ok) return status;
    if (song->finding == SongFinding::kNotFound) {
      tell(matchName + " is new to the library and could not be read: " + (report.empty() ? file : report));
    } else {
      tell(matchName + " was new to the library: " + file + " was scanned and analysed now" +
           (report.empty() ? "" : " (" + report + ")"));
    }
    return status;
  }
  return status;
}

Status CatalogLibrary::findInCatalog(const std::string& matchName, FoundSong* song) {
  *song = FoundSong();
  if (!catalog_) return notOpen();
  std::int32_t id = 0;
  bool found = false;
  WalkEntry entry;
  Status status = catalog_->findByEntryPathEnding(matchName, &id, &found);
  if (status.ok && found) status = catalog_->walkEntry(id, &entry, &found);
  if (!status.ok || !found) return status;
  // Mixable by its tags, or else by its sound once analysed without failure.
  bool mixable = entry.mixable;
  if (!mixable) status = catalog_->hasFeatures(id, &mixable);
  if (!status.ok) return status;
  *song = FoundSong{mixable ? SongFinding::kFound : SongFinding::kNotMixable, id, entry.entryPath};
  return status;
}

Status CatalogLibrary::mixAround(const FoundSong& seed, const MixSettings& settings, std::vector<MixEntry>* entries) {
  entries->clear();
  lastMix_ = Mix();
  if (!catalog_) return notOpen();
  if (seed.finding != SongFinding::kFound) return Status::failure(kErrorNoSelection, "No mixable song to mix around");
  Status status = askedFor(seed, settings, &lastRequest_);
  if (status.ok) status = createMixStrategy(MixerKind::kLibraryDefault)->makeMix(*catalog_, lastRequest_, &lastMix_);
  if (status.ok) status = keepPlayable(entries);
  if (!status.ok) return status;
  std::string shortMix = describeShortMix(lastMix_, lastRequest_);
  if (!shortMix.empty() && onNotice_) onNotice_(shortMix);
  if (recordHistory_ && !lastMix_.choices.empty()) record();
  return status;
}

// The request: the settings' number of songs, or the catalog's own length.
Status CatalogLibrary::askedFor(const FoundSong& seed, const MixSettings& settings, MixRequest* request) {
  *request = MixRequest();
  request->seedId = seed.id;
  request->size = settings.songs;
  if (settings.songs < 0) {
    return Status::failure(kErrorBadSetting, "A mix cannot have " + std::to_string(settings.songs) + " songs");
  }
  if (settings.songs > 0) return Status::success();
  Status status = catalog_->mixSize(&request->size);
  if (status.ok) status = catalog_->mixMinutes(&request->minutes);
  return status;
}

namespace {

// The part of a player's path after its last separator.
std::string fileNameOf(const std::string& entryPath) {
  const std::size_t slash = entryPath.find_last_of("\\/");
  return slash == std::string::npos ? entryPath : entryPath.substr(slash + 1);
}

}  // namespace

// The entry path and reason of every chosen song; a song that a scan removed
// since the mixer read it is left out of the mix.
Status CatalogLibrary::keepPlayable(std::vector<MixEntry>* entries) {
  std::vector<MixChoice> kept;
  analysis::LibraryStatistics statistics;
  bool found = false;
  Status status = catalog_->featureStatistics(&statistics, &found);
  SongTraits seed, previous;
  if (status.ok) status = traitsOf(lastRequest_.seedId, &seed);
  previous = seed;
  for (const MixChoice& choice : lastMix_.choices) {
    WalkEntry entry;
    if (status.ok) status = catalog_->walkEntry(choice.id, &entry, &found);
    if (!status.ok) return status;
    if (!found) continue;
    SongTraits song;
    status = traitsOf(choice.id, &song);
    if (!status.ok) return status;
    entries->push_back({entry.entryPath, reasonInWords(choice, seed, song, previous, statistics)});
    if (tellReasons_) tell(std::to_string(entries->size()) + ". " + fileNameOf(entry.entryPath) + ": " + entries->back().reason);
    kept.push_back(choice);
    previous = song;
  }
  lastMix_.choices.swap(kept);
  return status;
}

// What the reason of a song compares: its features (when analysed) and tag keys.
Status CatalogLibrary::traitsOf(std::int32_t id, SongTraits* traits) {
  *traits = SongTraits();
  traits->tags.id = id;
  bool found = false;
  Status status = catalog_->songFeatures(id, &traits->features, &traits->analysed);
  if (status.ok) status = catalog_->tagProfile(id, &traits->tags, &found);
  traits->tags.id = id;
  return status;
}

// The history only steers later mixes: a catalog too busy to take it now, or one
// this user may not write, does not cost the generator its playlist.
void CatalogLibrary::record() {
  Status recorded = catalog_->recordMixHistory(idsOf(lastMix_.choices));
  if (!recorded.ok) tellNotKept(recorded);
}

void CatalogLibrary::tellNotKept(const Status& why) {
  if (!onNotice_) return;
  std::string text = "this mix is not kept in the history of recent mixes: ";
  if (canOnlyBeRead(why)) {
    text += "this user may not write the catalog " + path_ + " or its folder (error " + std::to_string(why.number) +
            "); let the watcher's user own them";
  } else {
    text += why.description + " (error " + std::to_string(why.number) + ")";
  }
  onNotice_(text);
}

}  // namespace songlib
