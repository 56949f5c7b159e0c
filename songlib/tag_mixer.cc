#include "songlib/tag_mixer.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>

#include "songlib/errors.h"

namespace songlib {
namespace {

constexpr double kGenreWeight = 8;
constexpr double kArtistWeight = 4;
constexpr double kAlbumWeight = 2;
constexpr double kYearWeight = 1;
constexpr int kYearSpan = 10;

bool shared(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

// A fixed, well-mixed order among equal scores that differs from seed to seed.
std::uint64_t tieOrder(std::int32_t seed, std::int32_t id) {
  std::uint64_t x = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) << 32) ^
                    static_cast<std::uint32_t>(id);
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

struct Ranked {
  double score;
  std::uint64_t tie;
  const TagProfile* song;
};

std::vector<Ranked> rank(const TagProfile& seed, const std::vector<TagProfile>& pool) {
  std::vector<Ranked> ranked;
  ranked.reserve(pool.size());
  for (const TagProfile& song : pool) {
    if (song.id != seed.id) ranked.push_back({tagScore(seed, song), tieOrder(seed.id, song.id), &song});
  }
  return ranked;
}

}  // namespace

double tagScore(const TagProfile& seed, const TagProfile& candidate) {
  double score = 0;
  if (shared(seed.genreKey, candidate.genreKey)) score += kGenreWeight;
  if (shared(seed.artistKey, candidate.artistKey)) score += kArtistWeight;
  if (shared(seed.albumKey, candidate.albumKey)) score += kAlbumWeight;
  if (seed.year > 0 && candidate.year > 0) {
    int distance = std::abs(seed.year - candidate.year);
    if (distance < kYearSpan) score += kYearWeight * (kYearSpan - distance) / kYearSpan;
  }
  return score;
}

std::vector<std::int32_t> tagMix(const TagProfile& seed, const std::vector<TagProfile>& pool, int size) {
  std::vector<std::int32_t> mix;
  if (size <= 0) return mix;
  mix.push_back(seed.id);
  std::vector<Ranked> ranked = rank(seed, pool);
  // Only the best few can make it into the mix, however the artists fall.
  auto better = [](const Ranked& a, const Ranked& b) { return a.score != b.score ? a.score > b.score : a.tie < b.tie; };
  std::sort(ranked.begin(), ranked.end(), better);
  std::list<const TagProfile*> waiting;
  for (const Ranked& r : ranked) waiting.push_back(r.song);
  const std::string* lastArtist = &seed.artistKey;
  while (static_cast<int>(mix.size()) < size) {
    auto next = std::find_if(waiting.begin(), waiting.end(), [&](const TagProfile* song) {
      return song->artistKey.empty() || song->artistKey != *lastArtist;
    });
    if (next == waiting.end()) break;
    mix.push_back((*next)->id);
    lastArtist = &(*next)->artistKey;
    waiting.erase(next);
  }
  return mix;
}

Status TagMixer::makeMix(Catalog& catalog, const MixRequest& request, std::vector<MixChoice>* choices) {
  choices->clear();
  TagProfile seed;
  bool found = false;
  Status status = catalog.tagProfile(request.seedId, &seed, &found);
  if (status.ok && !found) status = Status::failure(kErrorUnknownSong, "No song with id " + std::to_string(request.seedId));
  std::vector<TagProfile> pool;
  if (status.ok) status = catalog.loadTagProfiles(&pool);
  if (!status.ok || request.size <= 0) return status;
  std::vector<std::int32_t> ids = tagMix(seed, pool, request.minutes > 0 ? kMaxMixSize : request.size);
  std::map<std::int32_t, const TagProfile*> byId;
  for (const TagProfile& profile : pool) byId[profile.id] = &profile;
  long long lengthMs = 0;
  for (std::int32_t id : ids) {
    if (request.minutes > 0 && lengthMs >= request.minutes * 60000LL) break;
    MixChoice choice;
    choice.id = id;
    const TagProfile* song = id == seed.id ? &seed : byId[id];
    if (id != seed.id) {
      choice.basis = MixBasis::tags;
      choice.tagScore = tagScore(seed, *song);
      choice.sharedGenre = shared(seed.genreKey, song->genreKey);
      choice.sharedArtist = shared(seed.artistKey, song->artistKey);
      choice.sharedAlbum = shared(seed.albumKey, song->albumKey);
    }
    lengthMs += mixLengthMs(song->durationMs);
    choices->push_back(choice);
  }
  return status;
}

}  // namespace songlib
