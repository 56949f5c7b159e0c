#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/mix_strategy.h"

namespace testing_support {

/// What the variety rules know of a song of a catalog.
struct AuditSong {
  songlib::RuleKeys keys;  ///< from its tags and folder
  bool failed = false;     ///< its analysis found no music (cannot decode, silent, too short)
};

/// Every song of the catalog by id.
std::map<std::int32_t, AuditSong> auditSongs(songlib::Catalog& catalog);

/// The rules that a mix around seedId breaks, one text each ("song 7 twice",
/// "artist of song 9 within 3 songs"): the seed first, no song twice, no two versions
/// of one song, artists and albums spaced as the mix says it spaces them, no song
/// whose analysis failed. Empty when it keeps them all.
std::vector<std::string> brokenRules(const songlib::Mix& mix, std::int32_t seedId,
                                     const std::map<std::int32_t, AuditSong>& songs);

}  // namespace testing_support
