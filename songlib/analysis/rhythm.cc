#include "songlib/analysis/rhythm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "songlib/analysis/running_stats.h"

namespace songlib::analysis {
namespace {

constexpr double kSlowestBpm = 40;
constexpr double kFastestBpm = 240;
constexpr double kPreferredBpm = 120;
constexpr double kPreferenceOctaves = 1.0;  // width of the weighting, in octaves
constexpr double kMinimumSeconds = 4;
constexpr std::size_t kRefiningMultiples = 4;
// An onset is a local peak of at least this many dB of mean band rise, and above the
// song's own typical rise.
constexpr double kOnsetFloor = 1.0;
constexpr double kOnsetSpread = 0.5;
constexpr std::size_t kOnsetNeighbourhood = 3;

std::vector<double> smoothedCentred(const std::vector<float>& envelope) {
  const std::size_t n = envelope.size();
  std::vector<double> out(n);
  double mean = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const double before = envelope[t > 0 ? t - 1 : t];
    const double after = envelope[t + 1 < n ? t + 1 : t];
    out[t] = 0.25 * before + 0.5 * envelope[t] + 0.25 * after;
    mean += out[t];
  }
  mean /= static_cast<double>(n);
  for (double& v : out) v -= mean;
  return out;
}

/// Autocorrelation for lags 0..maxLag, each normalised by its overlap and by lag 0.
std::vector<double> autocorrelation(const std::vector<double>& x, std::size_t maxLag) {
  std::vector<double> r(maxLag + 1, 0.0);
  for (std::size_t lag = 0; lag <= maxLag; ++lag) {
    double sum = 0;
    for (std::size_t t = 0; t + lag < x.size(); ++t) sum += x[t] * x[t + lag];
    r[lag] = sum / static_cast<double>(x.size() - lag);
  }
  if (r[0] <= 0) return std::vector<double>(maxLag + 1, 0.0);
  const double zero = r[0];
  for (double& v : r) v /= zero;
  return r;
}

/// Lag of the peak at integer lag i, refined by a parabola through its neighbours.
double refinedPeak(const std::vector<double>& r, std::size_t i) {
  if (i == 0 || i + 1 >= r.size()) return static_cast<double>(i);
  const double a = r[i - 1], b = r[i], c = r[i + 1];
  const double curve = a - 2 * b + c;
  if (curve >= 0) return static_cast<double>(i);
  return static_cast<double>(i) + std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
}

std::size_t largestIn(const std::vector<double>& r, std::size_t from, std::size_t to) {
  std::size_t best = from;
  for (std::size_t i = from; i <= to && i < r.size(); ++i) {
    if (r[i] > r[best]) best = i;
  }
  return best;
}

std::size_t preferredLag(const std::vector<double>& r, double rate, std::size_t low,
                         std::size_t high) {
  std::size_t best = low;
  double bestScore = -1e30;
  for (std::size_t lag = low; lag <= high && lag < r.size(); ++lag) {
    const double octaves = std::log2(60.0 * rate / lag / kPreferredBpm) / kPreferenceOctaves;
    const double score = r[lag] * std::exp(-0.5 * octaves * octaves);
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

/// Beat period from the first peak and the peaks near its multiples.
double periodFromMultiples(const std::vector<double>& r, std::size_t lag) {
  const double first = refinedPeak(r, lag);
  double lags = first;
  double multiples = 1;
  for (std::size_t k = 2; k <= kRefiningMultiples; ++k) {
    const long centre = std::lround(static_cast<double>(k) * first);
    if (centre + 2 >= static_cast<long>(r.size())) break;
    const std::size_t peak = largestIn(r, static_cast<std::size_t>(centre - 1),
                                       static_cast<std::size_t>(centre + 1));
    lags += refinedPeak(r, peak);
    multiples += static_cast<double>(k);
  }
  return lags / multiples;
}

double onsetRate(const std::vector<float>& envelope, double rate) {
  RunningStats stats;
  for (float v : envelope) stats.add(v);
  const double threshold = std::max(kOnsetFloor, stats.mean() + kOnsetSpread * stats.deviation());
  std::size_t onsets = 0;
  const std::size_t n = envelope.size();
  for (std::size_t t = 0; t < n; ++t) {
    if (envelope[t] < threshold) continue;
    const std::size_t from = t >= kOnsetNeighbourhood ? t - kOnsetNeighbourhood : 0;
    const std::size_t to = std::min(n - 1, t + kOnsetNeighbourhood);
    bool peak = true;
    // Ties go to the earliest frame, so a flat top counts once.
    for (std::size_t u = from; u <= to && peak; ++u) {
      peak = u < t ? envelope[u] < envelope[t] : envelope[u] <= envelope[t];
    }
    onsets += peak;
  }
  return static_cast<double>(onsets) * rate / static_cast<double>(n);
}

}  // namespace

RhythmFeatures analyseRhythm(const std::vector<float>& envelope, double envelopeRate) {
  RhythmFeatures features;
  const auto low = static_cast<std::size_t>(std::floor(60.0 * envelopeRate / kFastestBpm));
  const auto high = static_cast<std::size_t>(std::ceil(60.0 * envelopeRate / kSlowestBpm));
  if (envelope.size() < kMinimumSeconds * envelopeRate || envelope.size() <= 2 * high) {
    return features;
  }
  features.onsetRate = onsetRate(envelope, envelopeRate);
  const std::size_t maxLag = std::min(envelope.size() / 2, kRefiningMultiples * high + 2);
  const std::vector<double> r = autocorrelation(smoothedCentred(envelope), maxLag);
  const std::size_t lag = preferredLag(r, envelopeRate, std::max<std::size_t>(low, 2), high);
  const double period = periodFromMultiples(r, lag);
  features.tempoBpm = std::clamp(60.0 * envelopeRate / period, kSlowestBpm, kFastestBpm);
  features.pulseClarity = std::clamp(r[lag], 0.0, 1.0);
  return features;
}

}  // namespace songlib::analysis
