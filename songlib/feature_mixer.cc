#include "songlib/feature_mixer.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "songlib/errors.h"
#include "songlib/tag_mixer.h"

namespace songlib {
namespace {

using analysis::FeatureValues;

// A shared genre makes a distance this much shorter, a shared artist this much.
constexpr double kGenreBonus = 0.10;
constexpr double kArtistBonus = 0.05;
// Each next song weighs its distance to the song before it this much against its
// distance to the seed: the mix stays near the seed and moves in small steps.
constexpr double kFlowWeight = 0.5;
// The nearest songs considered at first; more are drawn in when the rules leave
// none of them.
constexpr std::size_t kFirstPool = 256;
constexpr std::size_t kPoolPerSong = 16;
// Costs closer than this (relative) are equal: the song nearer to the seed wins.
constexpr double kCostTolerance = 1e-9;

bool shared(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

// The same song in another version: same title and artist. Songs without a title
// are told apart by their ids only.
std::string duplicateKey(const FeatureSong& song) {
  return song.titleKey.empty() ? std::string() : song.titleKey + '\x1f' + song.artistKey;
}

struct Ranked {
  double score;  // distance to the seed, with the tag bonus once the tags are read
  double distance;
  std::size_t index;
};

bool nearer(const Ranked& a, const Ranked& b) {
  return a.score != b.score ? a.score < b.score : a.index < b.index;
}

class MixBuilder {
 public:
  MixBuilder(std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
             const FeatureValues& weights, const std::vector<std::int32_t>& recent, const MixRequest& request,
             std::size_t seed, const TagFiller& fillTags)
      : songs_(songs), statistics_(statistics), weights_(weights), recent_(recent.begin(), recent.end()),
        request_(request), fillTags_(fillTags), seed_(songs[seed]),
        seedZ_(analysis::zScore(seed_.features, statistics)) {
    rankAll(seed);
  }

  Status build(std::vector<MixChoice>* mix);

 private:
  void rankAll(std::size_t seed);
  Status growPool(std::size_t size);
  bool complete() const;
  bool allowed(const FeatureSong& song) const;
  void take(std::size_t poolIndex, double previousDistance);

  std::vector<FeatureSong>& songs_;
  const analysis::LibraryStatistics& statistics_;
  const FeatureValues& weights_;
  std::unordered_set<std::int32_t> recent_;
  const MixRequest& request_;
  const TagFiller& fillTags_;
  FeatureSong& seed_;
  FeatureValues seedZ_;

  // Every other song; the first pool_ sorted nearest first, with their tags read
  // and their scores (distance with the tag bonus) set.
  std::vector<Ranked> ranked_;
  std::size_t pool_ = 0;
  std::vector<FeatureValues> poolZ_;
  std::vector<bool> taken_;        // per pool entry

  std::vector<MixChoice> mix_;
  std::set<std::string> duplicateKeys_;
  std::map<std::string, int> albumCounts_;
  std::vector<const std::string*> artists_;  // of the mix so far
  FeatureValues previousZ_;
  const FeatureSong* previous_ = nullptr;
  long long lengthMs_ = 0;
};

void MixBuilder::rankAll(std::size_t seed) {
  ranked_.reserve(songs_.size());
  for (std::size_t i = 0; i < songs_.size(); ++i) {
    if (i == seed) continue;
    const FeatureSong& song = songs_[i];
    double d = analysis::distance(seedZ_, analysis::zScore(song.features, statistics_), weights_);
    ranked_.push_back({d, d, i});
  }
}

// Draws the next nearest songs by sound into the pool; only then are their tags
// read, so a large library costs one query for the few songs that can be mixed.
Status MixBuilder::growPool(std::size_t size) {
  size = std::min(size, ranked_.size());
  if (size <= pool_) return Status::success();
  auto from = ranked_.begin() + static_cast<std::ptrdiff_t>(pool_);
  auto to = ranked_.begin() + static_cast<std::ptrdiff_t>(size);
  std::nth_element(from, to - 1, ranked_.end(), nearer);
  std::sort(from, to, nearer);
  std::vector<FeatureSong*> fresh;
  for (std::size_t i = pool_; i < size; ++i) fresh.push_back(&songs_[ranked_[i].index]);
  Status status = fillTags_(fresh);
  for (std::size_t i = pool_; i < size; ++i) {
    const FeatureSong& song = songs_[ranked_[i].index];
    ranked_[i].score = ranked_[i].distance * tagBonusFactor(seed_, song);
    poolZ_.push_back(analysis::zScore(song.features, statistics_));
  }
  taken_.resize(size, false);
  pool_ = size;
  return status;
}

bool MixBuilder::complete() const {
  if (request_.minutes > 0) {
    return lengthMs_ >= request_.minutes * 60000LL || static_cast<int>(mix_.size()) >= kMaxMixSize;
  }
  return static_cast<int>(mix_.size()) >= request_.size;
}

bool MixBuilder::allowed(const FeatureSong& song) const {
  std::string duplicate = duplicateKey(song);
  if (!duplicate.empty() && duplicateKeys_.count(duplicate)) return false;
  if (!song.albumKey.empty()) {
    auto count = albumCounts_.find(song.albumKey);
    if (count != albumCounts_.end() && count->second >= kAlbumCap) return false;
  }
  if (!song.artistKey.empty()) {
    std::size_t look = std::min<std::size_t>(artists_.size(), kArtistWindow - 1);
    for (std::size_t i = artists_.size() - look; i < artists_.size(); ++i) {
      if (*artists_[i] == song.artistKey) return false;
    }
  }
  return true;
}

Status MixBuilder::build(std::vector<MixChoice>* mix) {
  Status status = fillTags_({&seed_});
  if (!status.ok) return status;
  MixChoice first;
  first.id = seed_.id;
  mix_.push_back(first);
  if (!duplicateKey(seed_).empty()) duplicateKeys_.insert(duplicateKey(seed_));
  if (!seed_.albumKey.empty()) ++albumCounts_[seed_.albumKey];
  artists_.push_back(&seed_.artistKey);
  previousZ_ = seedZ_;
  previous_ = &seed_;
  lengthMs_ = mixLengthMs(seed_.durationMs);
  // Songs expected in the mix (for a length in minutes, songs of two minutes).
  std::size_t target = static_cast<std::size_t>(request_.minutes > 0 ? request_.minutes / 2 + 1 : request_.size);
  status = growPool(std::max(kFirstPool, std::min<std::size_t>(target, kMaxMixSize) * kPoolPerSong));
  while (status.ok && request_.size > 0 && !complete()) {
    // A song of a recent mix counts as if it lay beyond the farthest song considered.
    double recentPenalty = pool_ ? ranked_[pool_ - 1].distance : 0;
    std::size_t best = pool_;
    double bestCost = 0, bestPrevious = 0;
    for (std::size_t i = 0; i < pool_; ++i) {
      const FeatureSong& song = songs_[ranked_[i].index];
      if (taken_[i] || !allowed(song)) continue;
      double previous = analysis::distance(previousZ_, poolZ_[i], weights_);
      double cost = (1 - kFlowWeight) * ranked_[i].score + kFlowWeight * previous * tagBonusFactor(*previous_, song);
      if (recent_.count(song.id)) cost += recentPenalty;
      if (best == pool_ || cost < bestCost - kCostTolerance * (1 + bestCost)) {
        best = i;
        bestCost = cost;
        bestPrevious = previous;
      }
    }
    if (best == pool_) {
      if (pool_ == ranked_.size()) break;  // the rules leave no song
      status = growPool(pool_ * 2);
      continue;
    }
    take(best, bestPrevious);
  }
  *mix = std::move(mix_);
  return status;
}

void MixBuilder::take(std::size_t i, double previousDistance) {
  const FeatureSong& song = songs_[ranked_[i].index];
  taken_[i] = true;
  MixChoice choice;
  choice.id = song.id;
  choice.basis = MixBasis::features;
  choice.seedDistance = ranked_[i].distance;
  choice.previousDistance = previousDistance;
  choice.sharedGenre = shared(seed_.genreKey, song.genreKey);
  choice.sharedArtist = shared(seed_.artistKey, song.artistKey);
  choice.sharedAlbum = shared(seed_.albumKey, song.albumKey);
  choice.recent = recent_.count(song.id) > 0;
  mix_.push_back(choice);
  if (!duplicateKey(song).empty()) duplicateKeys_.insert(duplicateKey(song));
  if (!song.albumKey.empty()) ++albumCounts_[song.albumKey];
  artists_.push_back(&song.artistKey);
  previousZ_ = poolZ_[i];
  previous_ = &song;
  lengthMs_ += mixLengthMs(song.durationMs);
}

}  // namespace

double tagBonusFactor(const FeatureSong& a, const FeatureSong& b) {
  double factor = 1.0;
  if (shared(a.genreKey, b.genreKey)) factor -= kGenreBonus;
  if (shared(a.artistKey, b.artistKey)) factor -= kArtistBonus;
  return factor;
}

Status featureMix(std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
                  const FeatureValues& weights, const std::vector<std::int32_t>& recent, const MixRequest& request,
                  const TagFiller& fillTags, std::vector<MixChoice>* mix) {
  mix->clear();
  auto seed = std::lower_bound(songs.begin(), songs.end(), request.seedId,
                               [](const FeatureSong& song, std::int32_t id) { return song.id < id; });
  if (seed == songs.end() || seed->id != request.seedId || request.size <= 0) return Status::success();
  return MixBuilder(songs, statistics, weights, recent, request, static_cast<std::size_t>(seed - songs.begin()),
                    fillTags)
      .build(mix);
}

std::vector<MixChoice> featureMix(const std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
                                  const FeatureValues& weights, const std::vector<std::int32_t>& recent,
                                  const MixRequest& request) {
  std::vector<FeatureSong> copy = songs;
  std::vector<MixChoice> mix;
  featureMix(copy, statistics, weights, recent, request,
             [](const std::vector<FeatureSong*>&) { return Status::success(); }, &mix);
  return mix;
}

Status FeatureMixer::makeMix(Catalog& catalog, const MixRequest& request, std::vector<MixChoice>* choices) {
  choices->clear();
  bool analysed = false;
  Status status = catalog.hasFeatures(request.seedId, &analysed);
  if (status.ok && !analysed) return TagMixer().makeMix(catalog, request, choices);
  std::vector<FeatureSong> songs;
  if (status.ok) status = catalog.loadSoundVectors(&songs);
  analysis::LibraryStatistics statistics;
  bool found = false;
  if (status.ok) status = catalog.featureStatistics(&statistics, &found);
  if (status.ok && !found) {
    // Not yet computed (an analysis run was interrupted): the songs at hand tell.
    std::vector<analysis::FeatureVector> vectors;
    vectors.reserve(songs.size());
    for (const FeatureSong& song : songs) vectors.push_back(song.features);
    statistics = analysis::computeStatistics(vectors);
  }
  std::vector<std::int32_t> recent;
  if (status.ok) status = catalog.mixHistory(&recent);
  if (!status.ok) return status;
  TagFiller fill = [&catalog](const std::vector<FeatureSong*>& pool) { return catalog.fillMixTags(pool); };
  return featureMix(songs, statistics, analysis::defaultFeatureWeights(), recent, request, fill, choices);
}

}  // namespace songlib
