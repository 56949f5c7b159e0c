#include "songlib/songlib_mixer_system.h"

#include <algorithm>
#include <map>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/errors.h"
#include "songlib/mix_strategy.h"

namespace songlib {

using generator::Mixer;
using generator::SongLibrary;

// A catalog that the user may read but not write, or whose folder the user may
// not write (where its write-ahead log would go).
bool canOnlyBeRead(const Status& status) {
  return status.number == kSqliteReadOnly || status.number == kSqliteCannotOpen;
}

/// The catalog connection and the walk data shared by one system's objects. The
/// whole walk is read only when the library is walked by position; a lookup and
/// a mix read the songs they name, one by one.
class CatalogSession {
 public:
  CatalogSession(std::string path, bool recordHistory, SonglibMixerSystem::ShortMixNotice onShortMix)
      : path_(std::move(path)), recordHistory_(recordHistory), onShortMix_(std::move(onShortMix)) {}

  Status openCatalog(bool existingOnly) {
    if (catalog_) return Status::success();
    if (path_.empty()) return Status::failure(kErrorNotOpen, "The catalog's place is unknown");
    // Mixes that are only shown read the catalog, also one the user may not write.
    if (existingOnly && !recordHistory_) return Catalog::openToRead(path_, &catalog_);
    Status status = Catalog::open(path_, !existingOnly, &catalog_);
    if (!status.ok && existingOnly && canOnlyBeRead(status)) {
      // A catalog this user may not write (its owner ran songlib as another
      // user) still gives the mix.
      Status written = status;
      status = Catalog::openToRead(path_, &catalog_);
      if (status.ok) {
        recordHistory_ = false;
        tellNotKept(written);
      }
    }
    // The generator writes only its mix history, which may be lost: its end
    // need not wait for the disk.
    if (status.ok && recordHistory_) catalog_->database().keepLogOnClose();
    return status;
  }
  Status loadWalk() {
    Status status = openCatalog(true);
    if (status.ok && !walkLoaded_) status = catalog_->loadWalk(&walk_);
    walkLoaded_ = status.ok;
    return status;
  }
  /// Sets *entry to the walk entry of id, null when there is none. The entry
  /// stays valid as long as the session.
  Status find(std::int32_t id, const WalkEntry** entry) {
    *entry = nullptr;
    Status status = openCatalog(true);
    if (!status.ok) return status;
    if (walkLoaded_) {
      auto it = std::lower_bound(walk_.begin(), walk_.end(), id,
                                 [](const WalkEntry& each, std::int32_t value) { return each.id < value; });
      if (it != walk_.end() && it->id == id) *entry = &*it;
      return status;
    }
    auto known = entries_.find(id);
    if (known != entries_.end()) {
      *entry = &known->second;
      return status;
    }
    WalkEntry read;
    bool found = false;
    status = catalog_->walkEntry(id, &read, &found);
    if (status.ok && found) *entry = &(entries_[id] = read);
    return status;
  }
  Catalog& catalog() { return *catalog_; }
  const std::vector<WalkEntry>& walk() const { return walk_; }
  bool recordHistory() const { return recordHistory_; }
  Mix& lastMix() { return lastMix_; }
  MixRequest& lastRequest() { return lastRequest_; }
  /// The history only steers later mixes: a mix that cannot be kept there is
  /// still played, and the user is told why.
  void tellNotKept(const Status& why) {
    if (!onShortMix_) return;
    std::string text = "this mix is not kept in the history of recent mixes: ";
    if (canOnlyBeRead(why)) {
      text += "this user may not write the catalog " + path_ + " or its folder (error " + std::to_string(why.number) +
              "); let the watcher's user own them";
    } else {
      text += why.description + " (error " + std::to_string(why.number) + ")";
    }
    onShortMix_(text);
  }
  void tellShortMix() {
    std::string text = describeShortMix(lastMix_, lastRequest_);
    if (!text.empty() && onShortMix_) onShortMix_(text);
  }

 private:
  std::string path_;
  bool recordHistory_;
  SonglibMixerSystem::ShortMixNotice onShortMix_;
  Mix lastMix_;
  MixRequest lastRequest_;
  std::unique_ptr<Catalog> catalog_;
  std::vector<WalkEntry> walk_;
  bool walkLoaded_ = false;
  /// Entries read one by one while the walk is not loaded.
  std::map<std::int32_t, WalkEntry> entries_;
};

namespace {

Status unknownSong(std::int32_t id) {
  return Status::failure(kErrorUnknownSong, "No song with id " + std::to_string(id));
}

class CatalogMixer : public Mixer {
 public:
  explicit CatalogMixer(std::shared_ptr<CatalogSession> session) : session_(std::move(session)) {}

  Status setOpenOption(std::int32_t option) override {
    existingOnly_ = option != 0;
    return Status::success();
  }
  Status open() override { return session_->openCatalog(existingOnly_); }
  Status selectSong(std::int32_t id) override;
  Status entryPath(std::int32_t index, std::string* path) override;
  Status isMixable(bool* mixable) override {
    if (!forMix_) return Status::failure(kErrorNoSelection, "No song is selected");
    *mixable = forMix_->mixable;
    // Mixable by tags, or else by its sound once analysed without failure.
    return *mixable ? Status::success() : session_->catalog().hasFeatures(forMix_->id, mixable);
  }
  Status setMixSetting1(std::int32_t value) override {
    if (value < 0) return Status::failure(kErrorBadSetting, "A mix cannot have " + std::to_string(value) + " songs");
    size_ = value;
    return Status::success();
  }
  Status setMixSetting2(std::int32_t value) override {
    if (!createMixStrategy(static_cast<MixerKind>(value))) {
      return Status::failure(kErrorUnknownMixer, "No mixer of kind " + std::to_string(value));
    }
    kind_ = static_cast<MixerKind>(value);
    return Status::success();
  }
  Status mix() override;
  Status mixCount(std::int32_t* count) override {
    *count = static_cast<std::int32_t>(entries_.size());
    return Status::success();
  }

 private:
  std::shared_ptr<CatalogSession> session_;
  bool existingOnly_ = false;
  const WalkEntry* forPath_ = nullptr;
  const WalkEntry* forMix_ = nullptr;
  std::int32_t size_ = 0;
  MixerKind kind_ = MixerKind::kLibraryDefault;
  std::vector<std::string> entries_;
};

Status CatalogMixer::selectSong(std::int32_t id) {
  if (id == 0 || id == INT32_MIN) return unknownSong(id);
  const WalkEntry* entry = nullptr;
  Status status = session_->find(id < 0 ? -id : id, &entry);
  if (!status.ok) return status;
  if (!entry) return unknownSong(id < 0 ? -id : id);
  (id < 0 ? forPath_ : forMix_) = entry;
  return status;
}

Status CatalogMixer::entryPath(std::int32_t index, std::string* path) {
  if (index == -1 && forPath_) {
    *path = forPath_->entryPath;
    return Status::success();
  }
  if (index >= 1 && index <= static_cast<std::int32_t>(entries_.size())) {
    *path = entries_[index - 1];
    return Status::success();
  }
  return Status::failure(kErrorBadIndex, "No entry " + std::to_string(index));
}

Status CatalogMixer::mix() {
  entries_.clear();
  if (!forMix_) return Status::failure(kErrorNoSelection, "No song is selected");
  MixRequest request;
  request.seedId = forMix_->id;
  request.size = size_;
  Status status = size_ > 0 ? Status::success() : session_->catalog().mixSize(&request.size);
  if (status.ok && size_ == 0) status = session_->catalog().mixMinutes(&request.minutes);
  session_->lastRequest() = request;
  Mix& made = session_->lastMix();
  made = Mix();
  if (status.ok) status = createMixStrategy(kind_)->makeMix(session_->catalog(), request, &made);
  std::vector<MixChoice>& choices = made.choices;
  // A song added by a scan since the walk was read has no walk entry.
  std::vector<MixChoice> kept;
  for (const MixChoice& choice : choices) {
    const WalkEntry* entry = nullptr;
    if (status.ok) status = session_->find(choice.id, &entry);
    if (!entry) continue;
    entries_.push_back(entry->entryPath);
    kept.push_back(choice);
  }
  choices.swap(kept);
  if (status.ok) session_->tellShortMix();
  if (status.ok && session_->recordHistory() && !choices.empty()) {
    // The history only steers later mixes: a catalog too busy to take it now, or
    // one this user may not write, does not cost the generator its playlist.
    Status recorded = session_->catalog().recordMixHistory(idsOf(choices));
    if (!recorded.ok) session_->tellNotKept(recorded);
  }
  return status;
}

class CatalogSongLibrary : public SongLibrary {
 public:
  explicit CatalogSongLibrary(std::shared_ptr<CatalogSession> session) : session_(std::move(session)) {}

  Status open() override { return session_->openCatalog(true); }
  Status songCount(std::int32_t* count) override {
    Status status = session_->loadWalk();
    *count = status.ok ? static_cast<std::int32_t>(session_->walk().size()) : 0;
    return status;
  }
  Status songIdAt(std::int32_t position, std::int32_t* /*detail*/, std::int32_t* id) override {
    Status status = session_->loadWalk();
    if (!status.ok) return status;
    if (position < 1 || position > static_cast<std::int32_t>(session_->walk().size())) {
      return Status::failure(kErrorBadIndex, "No song at position " + std::to_string(position));
    }
    *id = session_->walk()[position - 1].id;
    return status;
  }
  // One query on the stored paths instead of a walk through every song.
  Status findByMatchName(Mixer& mixer, const std::string& matchName, generator::SongSearch* search) override {
    *search = generator::SongSearch();
    std::int32_t id = 0;
    bool found = false;
    Status status = session_->openCatalog(true);
    if (status.ok) status = session_->catalog().findByEntryPathEnding(matchName, &id, &found);
    if (!status.ok || !found) return status;
    status = mixer.selectSong(-id);
    if (status.ok) status = mixer.selectSong(id);
    if (status.ok) status = mixer.isMixable(&search->mixable);
    search->found = status.ok;
    return status;
  }

 private:
  std::shared_ptr<CatalogSession> session_;
};

}  // namespace

SonglibMixerSystem::SonglibMixerSystem(std::string catalogPath, bool recordHistory, ShortMixNotice onShortMix)
    : session_(std::make_shared<CatalogSession>(std::move(catalogPath), recordHistory, std::move(onShortMix))) {}

SonglibMixerSystem::~SonglibMixerSystem() = default;

const Mix& SonglibMixerSystem::lastMix() const { return session_->lastMix(); }

const MixRequest& SonglibMixerSystem::lastRequest() const { return session_->lastRequest(); }

Status SonglibMixerSystem::createMixer(std::unique_ptr<Mixer>* mixer) {
  *mixer = std::make_unique<CatalogMixer>(session_);
  return Status::success();
}

Status SonglibMixerSystem::createSongLibrary(std::unique_ptr<SongLibrary>* library) {
  *library = std::make_unique<CatalogSongLibrary>(session_);
  return Status::success();
}

}  // namespace songlib
