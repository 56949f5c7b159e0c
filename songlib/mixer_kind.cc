/*
 * Turns a mixer kind into a new mixer that the caller owns, with one class serving both the
 * default and the features kind.
 */
#include "songlib/mixer_kind.h"

#include "songlib/feature_mixer.h"
#include "songlib/tag_mixer.h"

namespace songlib {

std::unique_ptr<MixStrategy> createMixStrategy(MixerKind kind) {
  switch (kind) {
    case MixerKind::kLibraryDefault:
    case MixerKind::kFeatures:
      return std::make_unique<FeatureMixer>();
    case MixerKind::kTags:
      return std::make_unique<TagMixer>();
  }
  // Reached only by a value outside the enumerators, such as a number cast to MixerKind.
  return nullptr;
}

}  // namespace songlib
