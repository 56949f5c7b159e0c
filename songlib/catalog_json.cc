/*
 * Turns catalog figures and the list of roots into indented JSON text for output; both functions
 * build ordered values, so the keys appear in the order written here, and pass them to one shared
 * helper for the final text.
 */
#include "songlib/catalog_json.h"

#include <nlohmann/json.hpp>

namespace songlib {
namespace {

// Folders and prefixes are UTF-8 as given; a byte sequence that is none is
// shown with the replacement character rather than refused.
std::string dumped(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string statsJson(const CatalogStats& stats) {
  // Made an array explicitly, so that a catalog without roots gives [] and not null.
  nlohmann::ordered_json roots = nlohmann::ordered_json::array();
  for (const auto& root : stats.songsPerRoot) roots.push_back({{"prefix", root.first}, {"songs", root.second}});
  nlohmann::ordered_json object = {
      {"songs", stats.songs},
      {"mixable", stats.mixable},
      {"artists", stats.artists},
      {"albums", stats.albums},
      {"genres", stats.genres},
      {"playtime_ms", stats.totalDurationMs},
      {"analysed", stats.analysed},
      {"failed", {{"cannot_decode", stats.cannotDecode}, {"silent", stats.silent}, {"too_short", stats.tooShort}}},
      {"pending", stats.pendingAnalysis},
      {"unreadable", stats.unreadable},
      {"roots", roots},
  };
  return dumped(object);
}

std::string rootsJson(const std::vector<Root>& roots, const CatalogStats& stats) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // A root beyond the end of the counts shows 0: with three roots and two counts, the third
    // does.
    std::int64_t songs = i < stats.songsPerRoot.size() ? stats.songsPerRoot[i].second : 0;
    array.push_back({{"folder", roots[i].localPath}, {"prefix", roots[i].uncPrefix}, {"songs", songs}});
  }
  return dumped(array);
}

}  // namespace songlib
