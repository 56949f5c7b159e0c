#pragma once

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "generator/mixer_system.h"
#include "songlib/mix_strategy.h"

namespace songlib {

class CatalogSession;

/// The mixer system over a songlib catalog. The mixer and the song library it
/// creates share one connection and what they have read of the songs (ids, entry
/// paths, mixable flags): the whole library once it is walked by position, else
/// only the songs a lookup or a mix named.
///
/// Its meaning of the operations: the open option true (non-zero) opens only an
/// existing catalog, false creates an empty one where none exists; mix setting 1
/// is the number of songs of a mix (0: the catalog's mix.size); mix setting 2 the
/// mixer (0: the catalog's own, 1: the tag mixer, 2: the feature mixer). Song ids
/// are the catalog's. Mixable: mixable by tags, or analysed without failure. The
/// songs' features are read only when a mix is made around an analysed seed.
/// With recordHistory, each mix made is added to the catalog's mix history (the
/// generator's mixes); without, mixes are only shown. A catalog that the user may
/// only read still gives its mixes, unrecorded, and onShortMix is told so. A mix
/// that ends before the length asked for is told to onShortMix, with what stopped
/// it (describeShortMix()).
class SonglibMixerSystem : public generator::MixerSystemFactory {
 public:
  using ShortMixNotice = std::function<void(const std::string& text)>;

  explicit SonglibMixerSystem(std::string catalogPath, bool recordHistory = true, ShortMixNotice onShortMix = {});
  ~SonglibMixerSystem() override;

  /// The last mix made by this system's mixer, why each song was chosen and what
  /// stopped it early.
  const Mix& lastMix() const;
  /// What the last mix was asked for.
  const MixRequest& lastRequest() const;

  generator::Status createMixer(std::unique_ptr<generator::Mixer>* mixer) override;
  generator::Status createSongLibrary(std::unique_ptr<generator::SongLibrary>* library) override;

 private:
  std::shared_ptr<CatalogSession> session_;
};

}  // namespace songlib
