#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/mix_reason.h"
#include "songlib/mix_strategy.h"
#include "songlib/music_library.h"
#include "songlib/song_intake.h"

namespace songlib {

/// The music library over a songlib catalog: the one way from the generator and
/// from songlib's mix command to the mixer.
///
/// open() opens only an existing catalog. A song is mixable when it is by its
/// tags, or when it was analysed without failure; a mix is made by the library's
/// own mixer (on sound around an analysed seed, on tags otherwise), of the
/// catalog's mix.size or mix.minutes unless the settings name a number of songs.
/// With recordHistory each mix is added to the catalog's history of recent mixes
/// (the generator's mixes), which pushes its songs back in later mixes; without,
/// mixes are only shown. A catalog that the user may only read still gives its
/// mixes, unrecorded. onNotice is told, in one line each, when a mix ends before
/// the length asked for (and what stopped it) and when a mix cannot be kept in
/// the history (and why).
class CatalogLibrary : public MusicLibrary {
 public:
  using Notice = std::function<void(const std::string& text)>;

  explicit CatalogLibrary(std::string catalogPath, bool recordHistory = true, Notice onNotice = {});
  ~CatalogLibrary() override;

  Status open() override;
  Status findSong(const std::string& matchName, FoundSong* song) override;
  Status mixAround(const FoundSong& seed, const MixSettings& settings, std::vector<MixEntry>* entries) override;

  /// From now on, a song that findSong does not find but whose file lies below a
  /// root (the match name read as the path below a root's share, seedFilesOf())
  /// is taken into the catalog by intake, then looked for again; onNotice is told
  /// that it was, or why not. Only where the catalog may be written (the
  /// generator's); intake outlives this object.
  void takeInNewSongs(SongIntake& intake) { intake_ = &intake; }

  /// From now on, onNotice is also told each song of a mix and why it is there, one
  /// line a song ("2. FILE: close in sound to the seed: ..."), as the generator
  /// reports them.
  void tellReasons() { tellReasons_ = true; }

  /// The last mix made, why each song was chosen and what stopped it early.
  const Mix& lastMix() const { return lastMix_; }
  /// What the last mix was asked for.
  const MixRequest& lastRequest() const { return lastRequest_; }

 private:
  Status openToRecord();
  Status askedFor(const FoundSong& seed, const MixSettings& settings, MixRequest* request);
  Status keepPlayable(std::vector<MixEntry>* entries);
  Status traitsOf(std::int32_t id, SongTraits* traits);
  void record();
  void tellNotKept(const Status& why);
  Status findInCatalog(const std::string& matchName, FoundSong* song);
  Status takeIn(const std::string& matchName, FoundSong* song);
  void tell(const std::string& text) {
    if (onNotice_) onNotice_(text);
  }

  std::string path_;
  bool recordHistory_;
  Notice onNotice_;
  SongIntake* intake_ = nullptr;
  bool tellReasons_ = false;
  std::unique_ptr<Catalog> catalog_;
  Mix lastMix_;
  MixRequest lastRequest_;
};

}  // namespace songlib
