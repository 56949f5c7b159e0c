#include "songlib/feature_mixer.h"

#include <algorithm>
#include <cmath>

#include "songlib/errors.h"
#include "songlib/mix_rules.h"
#include "songlib/tag_mixer.h"

namespace songlib {
namespace {

using analysis::FeatureValues;

// A shared genre makes a distance this much shorter, a shared artist this much.
constexpr double kGenreBonus = 0.10;
constexpr double kArtistBonus = 0.05;
// The nearest songs considered at first; more are drawn in when the rules leave
// none of them.
constexpr std::size_t kFirstPool = 256;
constexpr std::size_t kPoolPerSong = 16;
// A distance counts relative to how crowded the places of its two songs are: each
// song's distance to its kScaleNeighbour-th nearest song. A song that lies near
// everything otherwise comes in most mixes, one far from all in none.
constexpr std::size_t kScaleNeighbour = 5;
// A song of the latest mix counts as lying just beyond the reach: as far out as the
// farthest of twice as many songs as the mix will take, but never more than
// kReachPastEdge times as far as the farthest of the songs it would take without
// the history. Fresh songs of the seed's neighbourhood come first; songs beyond it
// do not.
constexpr double kReachPastEdge = 1.5;
constexpr double kBeyondReach = 1.05;
// How much farther from the seed by sound a song may be to come into a place of the
// mix earlier than its turn, so that the artists and albums keep their spacing.
constexpr double kSpacingStretch = 1.05;
// Costs closer than this (relative) are equal: the song nearer to the seed wins.
constexpr double kCostTolerance = 1e-9;

bool shared(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

RuleKeys keysOf(const FeatureSong& song) {
  const MixTags& tags = song.tags();
  return ruleKeys(tags.titleKey, tags.artistKey, tags.albumKey, tags.folder);
}

// The k-th smallest of values (the largest when there are fewer), at least a
// trifle above 0 so that it can divide.
double kthSmallest(std::vector<double> values, std::size_t k) {
  if (values.empty()) return 1;
  k = std::min(k, values.size()) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return std::max(values[k], 1e-6);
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
             const MixSpace& space, const std::vector<std::int32_t>& recent, const MixRequest& request,
             std::size_t seed, const TagFiller& fillTags, const FeatureMixTuning& tuning)
      : songs_(songs), placer_(space, statistics), recent_(historyWeights(recent)),
        request_(request), fillTags_(fillTags), tuning_(tuning), seed_(songs[seed]),
        seedPlace_(placeOf(seed_.features)) {
    rankAll(seed);
  }

  Status build(Mix* mix);

 private:
  void rankAll(std::size_t seed);
  Status growPool(std::size_t size);
  void scaleFrom(std::size_t first);
  double relativeDistance(std::size_t i, double distance, double scale) const;
  std::size_t expectedSongs() const;
  void settleRules(std::size_t expected);
  bool complete() const;
  double recentWeight(std::int32_t id) const {
    auto found = recent_.find(id);
    return found == recent_.end() ? 0 : found->second;
  }
  std::size_t choose(double* previousDistance) const;
  FeatureValues placeOf(const analysis::FeatureVector& features) const { return placer_.place(features); }
  double bonus(const FeatureSong& a, const FeatureSong& b) const { return tuning_.tagBonus ? tagBonusFactor(a, b) : 1; }
  bool loosenOrStop();
  void take(std::size_t poolIndex, double previousDistance);

  std::vector<FeatureSong>& songs_;
  const Placer placer_;
  std::unordered_map<std::int32_t, double> recent_;
  const MixRequest& request_;
  const TagFiller& fillTags_;
  const FeatureMixTuning& tuning_;
  FeatureSong& seed_;
  FeatureValues seedPlace_;

  // Every other song; the first pool_ sorted nearest first, with their tags read
  // and their scores (distance with the tag bonus) set.
  std::vector<Ranked> ranked_;
  std::size_t pool_ = 0;
  std::vector<FeatureValues> poolPlaces_;
  std::vector<RuleKeys> poolKeys_;
  // Each pool entry's crowding (scaleFrom()).
  std::vector<double> poolScale_;
  // Each pool entry's crowding-relative distances to the seed and to the first
  // scaleReference_ pool entries (the neighbourhood).
  std::vector<std::vector<float>> poolNeighbours_;
  // The seed distance with the tag bonus, relative to the crowding and to the pool
  // entry's neighbours (relativeDistance()).
  std::vector<double> poolScore_;
  std::size_t scaleReference_ = 0;
  double seedScale_ = 1;
  double previousScale_ = 1;
  std::vector<bool> taken_;  // per pool entry
  std::vector<bool> neighbour_;  // per pool entry: of the seed's neighbourhood (settleRules())
  // A song of a recent mix is held back at most to this cost (settleRules()).
  double reach_ = 0;

  Mix mix_;
  MixRules rules_{MixSpacing()};
  FeatureValues previousPlace_;
  const FeatureSong* previous_ = nullptr;
};

void MixBuilder::rankAll(std::size_t seed) {
  ranked_.reserve(songs_.size());
  for (std::size_t i = 0; i < songs_.size(); ++i) {
    if (i == seed) continue;
    const FeatureSong& song = songs_[i];
    double d = placeDistance(seedPlace_, placeOf(song.features));
    ranked_.push_back({d, d, i});
  }
}

// Draws the next nearest songs by sound into the pool; only then are their tags
// read, so a large library costs one query for the few songs that can be mixed.
Status MixBuilder::growPool(std::size_t size) {
  if (size >= ranked_.size()) mix_.drewEverySong = true;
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
    ranked_[i].score = ranked_[i].distance * bonus(seed_, song);
    poolPlaces_.push_back(placeOf(song.features));
    poolKeys_.push_back(keysOf(song));
  }
  taken_.resize(size, false);
  neighbour_.resize(size, false);
  std::size_t first = pool_;
  pool_ = size;
  scaleFrom(first);
  return status;
}

// The crowding of the new pool entries (and of the seed, with the first pool),
// measured among the first kFirstPool pool entries and the seed: in a large library
// the seed's own neighbourhood, in a small one the whole library. Then their
// neighbours' distances, relative to the crowding of both songs.
void MixBuilder::scaleFrom(std::size_t first) {
  if (scaleReference_ == 0) {
    scaleReference_ = std::min(pool_, kFirstPool);
    std::vector<double> d;
    for (std::size_t j = 0; j < scaleReference_; ++j) d.push_back(ranked_[j].distance);
    seedScale_ = kthSmallest(d, kScaleNeighbour);
  }
  // Each new entry's distances to the seed, then to each song of the neighbourhood
  // (itself left out); between two new songs of the neighbourhood measured once.
  const std::size_t width = scaleReference_ + 1;
  std::vector<double> near((pool_ - first) * width, 0.0);
  std::vector<double> others;
  for (std::size_t i = first; i < pool_; ++i) {
    double* d = &near[(i - first) * width];
    d[0] = ranked_[i].distance;
    others.assign(1, d[0]);
    for (std::size_t j = 0; j < scaleReference_; ++j) {
      if (j == i) continue;
      const bool measured = j >= first && j < i && i < scaleReference_;
      d[j + 1] = measured ? near[(j - first) * width + i + 1] : placeDistance(poolPlaces_[i], poolPlaces_[j]);
      others.push_back(d[j + 1]);
    }
    poolScale_.push_back(kthSmallest(others, kScaleNeighbour));
  }
  // Relative to the crowding, known for the whole neighbourhood once the first pool is.
  for (std::size_t i = first; i < pool_; ++i) {
    const double* d = &near[(i - first) * width];
    std::vector<float> relative{static_cast<float>(d[0] / std::sqrt(poolScale_[i] * seedScale_))};
    relative.reserve(width);
    for (std::size_t j = 0; j < scaleReference_; ++j) {
      if (j != i) relative.push_back(static_cast<float>(d[j + 1] / std::sqrt(poolScale_[i] * poolScale_[j])));
    }
    poolNeighbours_.push_back(std::move(relative));
    poolScore_.push_back(relativeDistance(i, ranked_[i].distance, seedScale_) * bonus(seed_, songs_[ranked_[i].index]));
  }
}

// The distance from a song whose crowding is scale to pool entry i, relative to the
// crowding of both and to how many of i's neighbours lie nearer to it.
double MixBuilder::relativeDistance(std::size_t i, double distance, double scale) const {
  const double relative = tuning_.crowding ? distance / std::sqrt(scale * poolScale_[i]) : distance;
  return neighbourRelative(relative, poolNeighbours_[i], tuning_.neighbourRank);
}

// How many songs the mix will hold, the seed included: its size, or for a length in
// minutes as many of the nearest songs as fill it.
std::size_t MixBuilder::expectedSongs() const {
  if (request_.minutes <= 0) return static_cast<std::size_t>(request_.size);
  long long length = mixLengthMs(seed_.durationMs);
  std::size_t songs = 1;
  for (std::size_t i = 0; i < pool_ && length < request_.minutes * 60000LL; ++i, ++songs) {
    length += mixLengthMs(songs_[ranked_[i].index].durationMs);
  }
  return std::min<std::size_t>(songs, kMaxMixSize);
}

// The spacing that the songs nearest the seed allow, and how far back the history
// may hold a song (the reach).
void MixBuilder::settleRules(std::size_t expected) {
  // The pool lies in order of distance to the seed (with the tag bonus).
  std::vector<const RuleKeys*> candidates;
  for (std::size_t i = 0; i < pool_; ++i) candidates.push_back(&poolKeys_[i]);
  RuleKeys seedKeys = keysOf(seed_);
  // The spacing only moves a song to an earlier place where it sounds hardly farther
  // from the seed than the song that would stand there (kSpacingStretch), and never
  // brings in one from beyond the songs that the mix would hold without it; else it
  // closes. So the rules cost the mix none of the songs nearest the seed. (Called
  // only with places to fill and candidates for them.)
  auto withinTheMix = [&](std::size_t taken, std::size_t displaced) {
    return ranked_[taken].score <= ranked_[std::min(expected - 2, pool_ - 1)].score &&
           ranked_[taken].distance <= kSpacingStretch * ranked_[displaced].distance;
  };
  rules_ = MixRules(tuning_.spacing ? chooseSpacing(seedKeys, candidates, expected - 1, withinTheMix) : MixSpacing{1, 1});
  rules_.add(seedKeys);
  if (tuning_.neighbourhoodFirst && pool_ > 0 && expected > 1) {
    std::vector<std::pair<double, std::size_t>> nearest;
    for (std::size_t i = 0; i < pool_; ++i) nearest.push_back({ranked_[i].distance, i});
    const std::size_t look = std::min(nearest.size(), expected);
    std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(look), nearest.end());
    std::vector<double> distances;
    for (std::size_t j = 0; j < look; ++j) distances.push_back(nearest[j].first);
    const std::size_t members = seedNeighbourhood(distances, expected - 1);
    for (std::size_t j = 0; j < members; ++j) neighbour_[nearest[j].second] = true;
  }
  if (pool_ > 0 && expected > 1) {
    double edge = kthSmallest(poolScore_, expected - 1);
    reach_ = kBeyondReach * std::min(kthSmallest(poolScore_, 2 * (expected - 1)), kReachPastEdge * edge);
  }
}

bool MixBuilder::complete() const {
  if (request_.minutes > 0) {
    return mix_.lengthMs >= request_.minutes * 60000LL || static_cast<int>(mix_.choices.size()) >= kMaxMixSize;
  }
  return static_cast<int>(mix_.choices.size()) >= request_.size;
}

// The pool entry that comes next, or pool_ when the rules leave none.
std::size_t MixBuilder::choose(double* previousDistance) const {
  std::size_t best = pool_;
  double bestCost = 0;
  // While songs of the seed's neighbourhood are left, one of them comes next, by its
  // distance to the seed alone.
  bool neighbours = false;
  for (std::size_t i = 0; i < pool_ && !neighbours; ++i) {
    neighbours = neighbour_[i] && !taken_[i] && rules_.refusal(poolKeys_[i]) == MixRule::none;
  }
  for (std::size_t i = 0; i < pool_; ++i) {
    if (taken_[i] || rules_.refusal(poolKeys_[i]) != MixRule::none) continue;
    if (neighbours && !neighbour_[i]) continue;
    const FeatureSong& song = songs_[ranked_[i].index];
    double previous = placeDistance(previousPlace_, poolPlaces_[i]);
    const double flow = neighbours ? 0.0 : tuning_.flowWeight;
    double cost = (1 - flow) * poolScore_[i];
    if (flow > 0) cost += flow * relativeDistance(i, previous, previousScale_) * bonus(*previous_, song);
    // A song of a recent mix counts as lying farther out, by its weight, up to the reach.
    cost += recentWeight(song.id) * std::max(0.0, reach_ - cost);
    if (best == pool_ || cost < bestCost - kCostTolerance * (1 + bestCost)) {
      best = i;
      bestCost = cost;
      *previousDistance = previous;
    }
  }
  return best;
}

// Every song of the library has been weighed and the rules leave none: closes the
// spacing that keeps the nearest song out and returns true, or, when only other
// versions of songs in the mix are left, says what stopped the mix.
bool MixBuilder::loosenOrStop() {
  MixRefusals refusals;
  if (rules_.loosenForTheFirstSpacedOut(poolKeys_, taken_, pool_, &refusals)) return true;
  mix_.stoppedBy = refusals.total() > 0
      ? refusals.summary(rules_.spacing())
      : "the library has only " + countOf(songs_.size(), "analysed song");
  return false;
}

Status MixBuilder::build(Mix* mix) {
  Status status = fillTags_({&seed_});
  if (!status.ok) return status;
  MixChoice first;
  first.id = seed_.id;
  mix_.choices.push_back(first);
  mix_.lengthMs = mixLengthMs(seed_.durationMs);
  previousPlace_ = seedPlace_;
  previous_ = &seed_;
  // Songs expected in the mix (for a length in minutes, songs of two minutes).
  std::size_t target = static_cast<std::size_t>(request_.minutes > 0 ? request_.minutes / 2 + 1 : request_.size);
  status = growPool(std::max(kFirstPool, std::min<std::size_t>(target, kMaxMixSize) * kPoolPerSong));
  previousScale_ = seedScale_;
  settleRules(expectedSongs());
  while (status.ok && !complete()) {
    double previous = 0;
    std::size_t best = choose(&previous);
    if (best < pool_) {
      take(best, previous);
    } else if (pool_ == ranked_.size()) {
      mix_.drewEverySong = true;
      if (!loosenOrStop()) break;
    } else {
      status = growPool(pool_ * 2);
    }
  }
  if (request_.minutes > 0 && static_cast<int>(mix_.choices.size()) >= kMaxMixSize && mix_.stoppedBy.empty()) {
    mix_.stoppedBy = "a mix holds at most " + std::to_string(kMaxMixSize) + " songs";
  }
  mix_.spacing = rules_.spacing();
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
  choice.sharedGenre = shared(seed_.tags().genreKey, song.tags().genreKey);
  choice.sharedArtist = shared(seed_.tags().artistKey, song.tags().artistKey);
  choice.sharedAlbum = shared(seed_.tags().albumKey, song.tags().albumKey);
  choice.recent = recentWeight(song.id) > 0;
  mix_.choices.push_back(choice);
  rules_.add(poolKeys_[i]);
  previousPlace_ = poolPlaces_[i];
  previousScale_ = poolScale_[i];
  previous_ = &song;
  mix_.lengthMs += mixLengthMs(song.durationMs);
}

}  // namespace

std::size_t seedNeighbourhood(const std::vector<double>& distances, std::size_t slots) {
  std::size_t members = 0;
  double largest = kSpacingStretch;
  for (std::size_t j = 0; j + 1 < distances.size() && j < slots; ++j) {
    // A song that sounds just as the seed (distance 0) stands apart from any farther.
    const double jump = distances[j] > 0 ? distances[j + 1] / distances[j] : distances[j + 1] > 0 ? HUGE_VAL : 1;
    if (jump > largest) {
      largest = jump;
      members = j + 1;
    }
  }
  return members;
}

double tagBonusFactor(const FeatureSong& a, const FeatureSong& b) {
  double factor = 1.0;
  if (shared(a.tags().genreKey, b.tags().genreKey)) factor -= kGenreBonus;
  if (shared(a.tags().artistKey, b.tags().artistKey)) factor -= kArtistBonus;
  return factor;
}

double neighbourRelative(double relative, const std::vector<float>& neighbours, double rank) {
  if (neighbours.empty() || rank == 0) return relative;
  const float bound = static_cast<float>(relative);
  std::size_t nearer = 0;
  for (float neighbour : neighbours) nearer += neighbour < bound;
  return relative * (1 + rank * static_cast<double>(nearer) / static_cast<double>(neighbours.size()));
}

std::unordered_map<std::int32_t, double> historyWeights(const std::vector<std::int32_t>& recent) {
  std::unordered_map<std::int32_t, double> weights;
  for (std::size_t age = 0; age < recent.size() && age < static_cast<std::size_t>(kMixHistorySize); ++age) {
    weights.emplace(recent[age], 1.0 - static_cast<double>(age) / kMixHistorySize);
  }
  return weights;
}

Status featureMix(std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
                  const MixSpace& space, const std::vector<std::int32_t>& recent, const MixRequest& request,
                  const TagFiller& fillTags, Mix* mix, const FeatureMixTuning& tuning) {
  *mix = Mix();
  auto seed = std::lower_bound(songs.begin(), songs.end(), request.seedId,
                               [](const FeatureSong& song, std::int32_t id) { return song.id < id; });
  if (seed == songs.end() || seed->id != request.seedId || request.size <= 0) return Status::success();
  return MixBuilder(songs, statistics, space, recent, request, static_cast<std::size_t>(seed - songs.begin()),
                    fillTags, tuning)
      .build(mix);
}

Mix featureMix(const std::vector<FeatureSong>& songs, const analysis::LibraryStatistics& statistics,
               const MixSpace& space, const std::vector<std::int32_t>& recent, const MixRequest& request,
               const FeatureMixTuning& tuning) {
  std::vector<FeatureSong> copy = songs;
  Mix mix;
  featureMix(copy, statistics, space, recent, request,
             [](const std::vector<FeatureSong*>&) { return Status::success(); }, &mix, tuning);
  return mix;
}

Status FeatureMixer::makeMix(Catalog& catalog, const MixRequest& request, Mix* mix) {
  *mix = Mix();
  bool analysed = false;
  Status status = catalog.hasFeatures(request.seedId, &analysed);
  if (status.ok && !analysed) return TagMixer().makeMix(catalog, request, mix);
  analysis::LibraryStatistics statistics;
  bool found = false;
  if (status.ok) status = catalog.featureStatistics(&statistics, &found);
  analysis::FeatureVector seed;
  bool seedFound = false;
  if (status.ok) status = catalog.songFeatures(request.seedId, &seed, &seedFound);
  std::vector<std::int32_t> recent;
  if (status.ok) status = catalog.mixHistory(&recent);
  if (!status.ok) return status;
  TagFiller fill = [&catalog](const std::vector<FeatureSong*>& pool) { return catalog.fillMixTags(pool); };
  std::vector<FeatureSong> songs;
  if (!found || !seedFound) {
    // No statistics yet (an analysis run was interrupted): the songs at hand tell.
    status = catalog.loadSoundVectors(&songs);
    std::vector<analysis::FeatureVector> vectors;
    vectors.reserve(songs.size());
    for (const FeatureSong& song : songs) vectors.push_back(song.features);
    statistics = analysis::computeStatistics(vectors);
    return status.ok ? featureMix(songs, statistics, space_, recent, request, fill, mix) : status;
  }
  // Only the songs nearest the seed are read into memory, as many as the mix may
  // draw from; the rare mix that wants more reads again, eight times as many, so
  // that the mix is the one of the whole library.
  const Placer placer(space_, statistics);
  const FeatureValues seedPlace = placer.place(seed);
  auto distanceOf = [&](const analysis::FeatureVector& features) {
    return placeDistance(seedPlace, placer.place(features));
  };
  for (std::size_t limit = firstReading(request);; limit *= 8) {
    bool every = false;
    status = catalog.loadNearestSoundVectors(distanceOf, limit, request.seedId, &songs, &every);
    if (status.ok) status = featureMix(songs, statistics, space_, recent, request, fill, mix);
    if (!status.ok || every || !mix->drewEverySong) return status;
  }
}

}  // namespace songlib
