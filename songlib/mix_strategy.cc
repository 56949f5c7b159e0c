/*
 * Puts a finished mix into words and sets how much of the library a mixer reads first. Each
 * function works from its arguments alone and keeps no state, so they can be called in any order.
 * describeChoice explains one song, while describeShortMix and describeSpacing speak of the whole
 * mix.
 */
#include "songlib/mix_strategy.h"

#include <algorithm>
#include <cstdio>

namespace songlib {
namespace {

std::string sharedTags(const MixChoice& choice) {
  std::string tags;
  for (auto [on, name] : {std::pair<bool, const char*>{choice.sharedGenre, "genre"},
                          {choice.sharedArtist, "artist"}, {choice.sharedAlbum, "album"}}) {
    // The separator goes in only once a name is there, so genre and album without artist give
    // "genre, album".
    if (on) tags += (tags.empty() ? "" : ", ") + std::string(name);
  }
  return tags.empty() ? "shares no tags" : "shares " + tags;
}

std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::vector<std::int32_t> idsOf(const std::vector<MixChoice>& choices) {
  std::vector<std::int32_t> ids;
  ids.reserve(choices.size());
  for (const MixChoice& choice : choices) ids.push_back(choice.id);
  return ids;
}

std::string describeChoice(const MixChoice& choice) {
  std::string text;
  switch (choice.basis) {
    case MixBasis::seed:
      return "the seed";
    case MixBasis::features:
      text = "sound: distance " + number("%.2f", choice.seedDistance) + " to the seed, " +
             number("%.2f", choice.previousDistance) + " to the song before";
      break;
    case MixBasis::tags:
      text = "tags: score " + number("%.1f", choice.tagScore);
      break;
  }
  text += "; " + sharedTags(choice);
  if (choice.recent) text += "; in a recent mix";
  return text;
}

std::size_t firstReading(const MixRequest& request) {
  // Minutes are turned into songs at two minutes each, plus one: 60 minutes give 31. The max with
  // 1 keeps a negative size from becoming a huge unsigned number.
  const std::size_t target =
      static_cast<std::size_t>(request.minutes > 0 ? request.minutes / 2 + 1 : std::max(request.size, 1));
  // The target is capped before it is multiplied. At 64 a song, 20 songs come to 1,280 and are
  // raised to 4,096; only targets above 64 songs pass that floor.
  return std::max<std::size_t>(4096, 64 * std::min<std::size_t>(target, kMaxMixSize));
}

std::string describeShortMix(const Mix& mix, const MixRequest& request) {
  if (mix.stoppedBy.empty() || request.size <= 0) return std::string();
  std::string text;
  if (request.minutes > 0) {
    // The LL makes the product 64 bits wide; in a 32-bit int it would overflow from 35,792 minutes
    // on.
    if (mix.lengthMs >= request.minutes * 60000LL) return std::string();
    // Whole minutes, rounded down: 59 min 59 s of 60 reads as 59, so a short mix never appears to
    // have its full length.
    text = "the mix lasts " + std::to_string(mix.lengthMs / 60000) + " of the " + std::to_string(request.minutes) +
           " minutes asked for";
  } else {
    if (static_cast<int>(mix.choices.size()) >= request.size) return std::string();
    text = "the mix has " + std::to_string(mix.choices.size()) + " of the " + std::to_string(request.size) +
           " songs asked for";
  }
  return text + ": " + mix.stoppedBy;
}

std::string describeSpacing(const MixSpacing& spacing) {
  auto part = [](const char* what, int n) {
    // At most once in any 1 song holds for every order, so 1 and below count as no spacing.
    return n <= 1 ? std::string(what) + " without spacing"
                  : std::string(what) + " at most once in any " + std::to_string(n) + " songs";
  };
  return part("artists", spacing.artist) + ", " + part("albums", spacing.album);
}

}  // namespace songlib
