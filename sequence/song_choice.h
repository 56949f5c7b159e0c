#pragma once

#include <optional>
#include <string>

#include "core/context.h"

namespace sequence {

struct GenerationSequence;
class PlayerStep;

/// Reads the status of the sequence's player through step and answers the song
/// the user chose, if any: the file the status names, logged (tagged tag) by its
/// base name. The first status of a sequence is its baseline and never a
/// choice (one without the field names nothing playing); after that a file is a choice once it differs from the
/// one not chosen (sequence.notChosen) and is neither empty nor the
/// placeholder. A status naming anything else than the one not chosen forgets
/// it, so that a song started anew after the placeholder or nothing counts.
std::optional<std::string> chosenSong(core::WatcherContext& ctx, GenerationSequence& sequence, PlayerStep& step,
                                      const char* tag);

}  // namespace sequence
