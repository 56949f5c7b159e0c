#pragma once

#include <cstdint>
#include <memory>

#include "songlib/mix_strategy.h"

namespace songlib {

/// The mixers a caller may ask for. kLibraryDefault mixes on audio features when
/// the seed has them and on tags otherwise; kFeatures does the same (a seed
/// without features can only be mixed by its tags); kTags always mixes on tags.
enum class MixerKind : std::int32_t { kLibraryDefault = 0, kTags = 1, kFeatures = 2 };

/// The mixer of kind; null for a kind that does not exist. The one place that
/// knows which implementation each kind is.
std::unique_ptr<MixStrategy> createMixStrategy(MixerKind kind);

}  // namespace songlib
