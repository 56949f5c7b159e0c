#include "songlib/analysis/contrast_features.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace songlib::analysis {
namespace {

constexpr std::size_t kMaxExtremes = ContrastFeatures::kMaxExtremes;

constexpr double kLowestEdgeHz = 200;  // each next band edge an octave higher
constexpr double kExtremeShare = 0.02;
constexpr double kQuietFrameRms = 1e-4;  // -80 dBFS
constexpr double kTinyPower = 1e-10;
constexpr std::size_t kRow = 16;

/// Whether a is better than b: larger, or with Smaller smaller.
template <bool Smaller>
bool better(float a, float b) {
  return Smaller ? a < b : a > b;
}

/// Puts v among the N best values so far, best first, in top: passed down the
/// places, each keeps the better and hands on the other.
template <bool Smaller, std::size_t N>
void insert(float v, float* top) {
  for (std::size_t at = 0; at < N; ++at) {
    const float kept = better<Smaller>(v, top[at]) ? v : top[at];
    v = better<Smaller>(v, top[at]) ? top[at] : v;
    top[at] = kept;
  }
}

/// The N largest of count powers (or with Smaller the N smallest; 0 < N <= count),
/// best first, into top. The powers are taken in rows of kRow: the N rows with the
/// best bests hold N different values at least as good as the N-th best of the
/// rows' bests (the bar), so no power worse than the bar is among the N best, and
/// only the rows whose best reaches it are looked into, mostly N of them.
template <bool Smaller, std::size_t N>
void best(const float* powers, std::size_t count, float* top) {
  const float worst = Smaller ? std::numeric_limits<float>::max() : -1.0f;
  const std::size_t rows = (count + kRow - 1) / kRow;
  float rowBest[kBinCount / kRow + 1];
  for (std::size_t r = 0; r < rows; ++r) {
    const float* row = powers + r * kRow;
    float b = row[0];
    if (count - r * kRow >= kRow) {
      for (std::size_t i = 1; i < kRow; ++i) b = better<Smaller>(row[i], b) ? row[i] : b;
    } else {
      for (std::size_t i = 1; i < count - r * kRow; ++i) b = better<Smaller>(row[i], b) ? row[i] : b;
    }
    rowBest[r] = b;
  }
  std::fill(top, top + N, worst);
  for (std::size_t r = 0; r < rows; ++r) {
    if (better<Smaller>(rowBest[r], top[N - 1])) insert<Smaller, N>(rowBest[r], top);
  }
  const float bar = top[N - 1];
  // The powers that reach the bar, gathered without a branch.
  float candidates[kBinCount];
  std::size_t found = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (better<Smaller>(bar, rowBest[r])) continue;
    const float* row = powers + r * kRow;
    const std::size_t length = std::min(kRow, count - r * kRow);
    for (std::size_t i = 0; i < length; ++i) {
      candidates[found] = row[i];
      found += !better<Smaller>(bar, row[i]);
    }
  }
  std::fill(top, top + N, worst);
  for (std::size_t i = 0; i < found; ++i) insert<Smaller, N>(candidates[i], top);
}

template <std::size_t... N>
constexpr std::array<ContrastFeatures::Selection, sizeof...(N)> selections(std::index_sequence<N...>) {
  return {{{&best<false, N + 1>, &best<true, N + 1>}...}};
}

/// The selection of the N largest and smallest for each N from 1 to kMaxExtremes.
constexpr std::array<ContrastFeatures::Selection, kMaxExtremes> kSelections =
    selections(std::make_index_sequence<kMaxExtremes>());

}  // namespace

/// The means of the n largest and of the n smallest powers of a band.
void ContrastFeatures::extremes(const float* magnitudes, const Band& band, double* peak, double* valley) {
  const std::size_t count = band.binCount;
  const std::size_t n = band.extremeCount;
  float* power = power_.data();
  for (std::size_t i = 0; i < count; ++i) power[i] = magnitudes[i] * magnitudes[i];
  float top[kMaxExtremes], bottom[kMaxExtremes];
  band.selection.largest(power, count, top);
  band.selection.smallest(power, count, bottom);
  double topSum = 0, bottomSum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    topSum += top[i];
    bottomSum += bottom[i];
  }
  *peak = topSum / double(n);
  *valley = bottomSum / double(n);
}

ContrastFeatures::ContrastFeatures(int sampleRate) : power_(kBinCount) {
  std::size_t bin = 1;  // the DC bin carries offset, not sound
  double edge = kLowestEdgeHz;
  for (std::size_t b = 0; b < kContrastBandCount; ++b) {
    Band band;
    band.firstBin = bin;
    const bool last = b + 1 == kContrastBandCount;
    while (bin < kBinCount && (last || binFrequency(bin, sampleRate) < edge)) ++bin;
    band.binCount = bin - band.firstBin;
    band.extremeCount = std::min(band.binCount, std::clamp<std::size_t>(
        static_cast<std::size_t>(std::lround(kExtremeShare * double(band.binCount))), 1, kMaxExtremes));
    if (band.extremeCount > 0) band.selection = kSelections[band.extremeCount - 1];
    bands_.push_back(band);
    edge *= 2;
  }
}

void ContrastFeatures::addFrame(const SpectrumFrame& frame) {
  if (frame.index % kShapeFrameStep != 0 || frame.rms < kQuietFrameRms) return;
  for (std::size_t b = 0; b < bands_.size(); ++b) {
    const Band& band = bands_[b];
    if (band.binCount == 0) continue;
    double peak = 0, valley = 0;
    extremes(frame.magnitudes + band.firstBin, band, &peak, &valley);
    contrast_[b].add(10 * std::log10((peak + kTinyPower) / (valley + kTinyPower)));
  }
}

void ContrastFeatures::write(FeatureVector& features) const {
  for (std::size_t b = 0; b < kContrastBandCount; ++b) {
    features[kContrastMean + b] = static_cast<float>(contrast_[b].mean());
  }
}

}  // namespace songlib::analysis
