#include "songlib/tag_mixer.h"

#include <algorithm>
#include <cstdlib>

#include "songlib/errors.h"
#include "songlib/mix_rules.h"

namespace songlib {
namespace {

constexpr double kGenreWeight = 8;
constexpr double kArtistWeight = 4;
constexpr double kAlbumWeight = 2;
constexpr double kYearWeight = 1;
constexpr int kYearSpan = 10;
// The spacing is settled on the best kFirstKeys candidates, or kKeysPerSong for
// each song of the mix when that is more.
constexpr std::size_t kFirstKeys = 256;
constexpr std::size_t kKeysPerSong = 16;
// The variety rules keep their spacing only as far as no song comes into a place of
// the mix with a score lower by more than this than the song that would stand there
// without them: a song that shares only the seed's genre may stand in for one that
// shares its genre, artist and album, a song of another genre may not
// (chooseSpacing()).
constexpr double kSpacingAllowance = kArtistWeight + kAlbumWeight + kYearWeight;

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
  TagProfile* song;
};

std::vector<Ranked> rank(const TagProfile& seed, std::vector<TagProfile>& pool) {
  std::vector<Ranked> ranked;
  ranked.reserve(pool.size());
  for (TagProfile& song : pool) {
    if (song.id != seed.id) ranked.push_back({tagScore(seed, song), tieOrder(seed.id, song.id), &song});
  }
  return ranked;
}

MixChoice choiceOf(const TagProfile& seed, const TagProfile& song) {
  MixChoice choice;
  choice.id = song.id;
  choice.basis = MixBasis::tags;
  choice.tagScore = tagScore(seed, song);
  choice.sharedGenre = shared(seed.genreKey, song.genreKey);
  choice.sharedArtist = shared(seed.artistKey, song.artistKey);
  choice.sharedAlbum = shared(seed.albumKey, song.albumKey);
  return choice;
}

RuleKeys keysOf(const TagProfile& song) { return ruleKeys(song.titleKey, song.artistKey, song.albumKey, song.folder); }

// How many songs the mix will hold, the seed included: its size, or for a length in
// minutes as many of the best candidates as fill it.
// *drewEvery is set when it took every candidate to fill the length.
std::size_t expectedSongs(const TagProfile& seed, const std::vector<Ranked>& ranked, const MixRequest& request,
                          bool* drewEvery) {
  if (request.minutes <= 0) return static_cast<std::size_t>(request.size);
  long long length = mixLengthMs(seed.durationMs);
  std::size_t songs = 1;
  for (std::size_t i = 0; i < ranked.size() && length < request.minutes * 60000LL; ++i, ++songs) {
    length += mixLengthMs(ranked[i].song->durationMs);
  }
  if (length < request.minutes * 60000LL && songs < kMaxMixSize) *drewEvery = true;
  return std::min<std::size_t>(songs, kMaxMixSize);
}

bool complete(const Mix& mix, const MixRequest& request) {
  if (request.minutes > 0) {
    return mix.lengthMs >= request.minutes * 60000LL || static_cast<int>(mix.choices.size()) >= kMaxMixSize;
  }
  return static_cast<int>(mix.choices.size()) >= request.size;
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

namespace {

// One tag mix as it grows.
class TagMixBuilder {
 public:
  TagMixBuilder(const TagProfile& seed, std::vector<TagProfile>& pool, const MixRequest& request,
                const ProfileFiller& fill)
      : seed_(seed), request_(request), fill_(fill), seedKeys_(keysOf(seed)) {
    ranked_ = rank(seed, pool);
    auto better = [](const Ranked& a, const Ranked& b) { return a.score != b.score ? a.score > b.score : a.tie < b.tie; };
    std::sort(ranked_.begin(), ranked_.end(), better);
    taken_.assign(ranked_.size(), false);
  }

  Status build(Mix* mix);

 private:
  Status keysUpTo(std::size_t count);
  void settleRules();
  bool loosenOrStop();

  const TagProfile& seed_;
  const MixRequest& request_;
  const ProfileFiller& fill_;
  RuleKeys seedKeys_;
  std::vector<Ranked> ranked_;  // best first
  // The rules' keys of the best candidates, made as the mix reaches them: a large
  // library ranks many songs that no mix gets to.
  std::vector<RuleKeys> keys_;
  std::vector<bool> taken_;
  MixRules rules_{MixSpacing()};
  Mix mix_;
};

// Makes the keys of the first count candidates, reading their title keys and
// folders in batches.
Status TagMixBuilder::keysUpTo(std::size_t count) {
  if (count > ranked_.size()) mix_.drewEverySong = true;
  count = std::min(count, ranked_.size());
  if (count <= keys_.size()) return Status::success();
  count = std::min(ranked_.size(), std::max(count, 2 * keys_.size()));
  std::vector<TagProfile*> fresh;
  for (std::size_t i = keys_.size(); i < count; ++i) fresh.push_back(ranked_[i].song);
  Status status = fill_ ? fill_(fresh) : Status::success();
  for (TagProfile* song : fresh) keys_.push_back(keysOf(*song));
  return status;
}

void TagMixBuilder::settleRules() {
  std::size_t expected = expectedSongs(seed_, ranked_, request_, &mix_.drewEverySong);
  std::vector<const RuleKeys*> candidates;
  for (std::size_t i = 0; i < keys_.size() && i < std::max(kFirstKeys, expected * kKeysPerSong); ++i) {
    candidates.push_back(&keys_[i]);
  }
  rules_ = MixRules(chooseSpacing(seedKeys_, candidates, expected - 1, [&](std::size_t taken, std::size_t displaced) {
    return ranked_[taken].score >= ranked_[displaced].score - kSpacingAllowance;
  }));
  rules_.add(seedKeys_);
}

// No candidate is allowed: closes the spacing that keeps the best one out and
// returns true, or, when only other versions of songs in the mix are left, says what
// stopped the mix.
bool TagMixBuilder::loosenOrStop() {
  MixRefusals refusals;
  if (rules_.loosenForTheFirstSpacedOut(keys_, taken_, ranked_.size(), &refusals)) return true;
  mix_.stoppedBy = refusals.total() > 0
      ? refusals.summary(rules_.spacing())
      : "the library has only " + countOf(ranked_.size() + 1, "song") + " to mix by their tags";
  return false;
}

Status TagMixBuilder::build(Mix* mix) {
  MixChoice first;
  first.id = seed_.id;
  mix_.choices.push_back(first);
  mix_.lengthMs = mixLengthMs(seed_.durationMs);
  std::size_t expected = expectedSongs(seed_, ranked_, request_, &mix_.drewEverySong);
  Status status = keysUpTo(std::max(kFirstKeys, expected * kKeysPerSong));
  if (status.ok) settleRules();
  std::size_t next = 0;
  while (status.ok && !complete(mix_, request_)) {
    while (next < ranked_.size() && taken_[next]) ++next;
    std::size_t pick = next;
    for (; pick < ranked_.size(); ++pick) {
      if (pick >= keys_.size() && !(status = keysUpTo(pick + 1)).ok) break;
      if (!taken_[pick] && rules_.refusal(keys_[pick]) == MixRule::none) break;
    }
    if (!status.ok) break;
    if (pick == ranked_.size()) {
      mix_.drewEverySong = true;
      if (loosenOrStop()) continue;
      break;
    }
    taken_[pick] = true;
    rules_.add(keys_[pick]);
    mix_.choices.push_back(choiceOf(seed_, *ranked_[pick].song));
    mix_.lengthMs += mixLengthMs(ranked_[pick].song->durationMs);
  }
  if (request_.minutes > 0 && static_cast<int>(mix_.choices.size()) >= kMaxMixSize && mix_.stoppedBy.empty()) {
    mix_.stoppedBy = "a mix holds at most " + std::to_string(kMaxMixSize) + " songs";
  }
  mix_.spacing = rules_.spacing();
  *mix = std::move(mix_);
  return status;
}

}  // namespace

Status tagMix(const TagProfile& seed, std::vector<TagProfile>& pool, const MixRequest& request,
              const ProfileFiller& fill, Mix* mix) {
  *mix = Mix();
  if (request.size <= 0) return Status::success();
  return TagMixBuilder(seed, pool, request, fill).build(mix);
}

Mix tagMix(const TagProfile& seed, const std::vector<TagProfile>& pool, const MixRequest& request) {
  std::vector<TagProfile> copy = pool;
  Mix mix;
  tagMix(seed, copy, request, ProfileFiller(), &mix);
  return mix;
}

Status TagMixer::makeMix(Catalog& catalog, const MixRequest& request, Mix* mix) {
  *mix = Mix();
  TagProfile seed;
  bool found = false;
  Status status = catalog.tagProfile(request.seedId, &seed, &found);
  if (status.ok && !found) status = Status::failure(kErrorUnknownSong, "No song with id " + std::to_string(request.seedId));
  if (!status.ok) return status;
  ProfileFiller fill = [&catalog](const std::vector<TagProfile*>& songs) { return catalog.fillRuleTags(songs); };
  // Only the best songs by their tags are read into memory, in the mix's own order
  // (the seed last, as the mix leaves it out); the rare mix that wants more reads
  // again, eight times as many, so that the mix is the one of the whole library.
  auto before = [&seed](const TagProfile& a, const TagProfile& b) {
    if ((a.id == seed.id) != (b.id == seed.id)) return b.id == seed.id;
    const double scoreA = tagScore(seed, a), scoreB = tagScore(seed, b);
    if (scoreA != scoreB) return scoreA > scoreB;
    return tieOrder(seed.id, a.id) < tieOrder(seed.id, b.id);
  };
  std::vector<TagProfile> pool;
  for (std::size_t limit = firstReading(request);; limit *= 8) {
    bool every = false;
    status = catalog.loadBestTagProfiles(before, limit, &pool, &every);
    if (status.ok) status = tagMix(seed, pool, request, fill, mix);
    if (!status.ok || every || !mix->drewEverySong) return status;
  }
}

}  // namespace songlib
