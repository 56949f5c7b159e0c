#include "songlib/analysis/rhythm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "songlib/analysis/running_stats.h"

namespace songlib::analysis {
namespace {

constexpr double kSlowestBpm = 40;
// Faster pulses are taken as the notes between the beats (eighths of a beat near
// 110 BPM and up).
constexpr double kFastestBpm = 210;
constexpr double kPreferredBpm = 120;
constexpr double kPreferenceOctaves = 1.0;  // width of the weighting, in octaves
// Of a pulse and its doublings, the fastest is the beat that repeats at least this
// share as well as the best (a beat repeats at every bar too).
constexpr double kFasterShare = 0.8;
// The pulse is clear, and the song has a tempo, when the beat envelope repeats with
// the beat at least this strongly.
constexpr double kClearPulse = 0.4;
// Nor has a song a tempo with fewer onsets than this a second (a drone, a pad).
constexpr double kFewestOnsets = 0.5;
constexpr double kMinimumSeconds = 4;
constexpr std::size_t kRefiningMultiples = 4;
// An onset is a local peak of at least this many dB of mean band rise, and above the
// song's own typical rise.
constexpr double kOnsetFloor = 1.0;
constexpr double kOnsetSpread = 0.5;
constexpr std::size_t kOnsetNeighbourhood = 3;

/// The envelope smoothed over three frames, less its mean; compressed (its square
/// root), a soft onset counts nearly as a strong one.
std::vector<double> smoothedCentred(const std::vector<float>& envelope, bool compressed) {
  const std::size_t n = envelope.size();
  std::vector<double> out(n);
  double mean = 0;
  for (std::size_t t = 0; t < n; ++t) {
    auto at = [&](std::size_t i) {
      const double v = std::max(0.0f, envelope[i]);
      return compressed ? std::sqrt(v) : v;
    };
    out[t] = 0.25 * at(t > 0 ? t - 1 : t) + 0.5 * at(t) + 0.25 * at(t + 1 < n ? t + 1 : t);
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

/// The autocorrelation of x at lag alone, normalised as autocorrelation() does.
double correlationAt(const std::vector<double>& x, std::size_t lag) {
  double zero = 0, sum = 0;
  for (double v : x) zero += v * v;
  for (std::size_t t = 0; t + lag < x.size(); ++t) sum += x[t] * x[t + lag];
  if (zero <= 0 || lag >= x.size()) return 0;
  return sum / static_cast<double>(x.size() - lag) / (zero / static_cast<double>(x.size()));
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

/// The autocorrelation's largest value within a frame of lag, or 0 beyond its end.
double peakNear(const std::vector<double>& r, std::size_t lag) {
  if (lag < 1 || lag + 1 >= r.size()) return 0;
  return std::max({r[lag - 1], r[lag], r[lag + 1]});
}

/// How strongly the envelope repeats with period lag: the mean of the autocorrelation
/// at the lag and at those of its multiples that it reaches.
double combScore(const std::vector<double>& r, std::size_t lag) {
  double sum = 0;
  std::size_t used = 0;
  for (std::size_t k = 1; k <= kRefiningMultiples && k * lag + 1 < r.size(); ++k, ++used) sum += peakNear(r, k * lag);
  return used > 0 ? sum / static_cast<double>(used) : 0;
}

/// The beat among the pulse at lag and its doublings and halvings between low and
/// high: the fastest that repeats nearly as well as the best of them. The pulse
/// weighted towards 120 BPM settles which tempo family the song has; this settles
/// which of the family is the beat, which also repeats at each bar and half bar.
std::size_t beatOfFamily(const std::vector<double>& r, std::size_t lag, std::size_t low, std::size_t high) {
  std::vector<std::size_t> candidates;
  for (double factor : {0.25, 0.5, 1.0, 2.0, 4.0}) {
    const double at = factor * static_cast<double>(lag);
    if (at < static_cast<double>(low) - 0.5 || at > static_cast<double>(high) + 0.5) continue;
    const auto centre = static_cast<std::size_t>(std::lround(at));
    candidates.push_back(factor == 1.0 ? lag : largestIn(r, std::max(low, centre - 1), std::min(high, centre + 1)));
  }
  double best = 0;
  for (std::size_t c : candidates) best = std::max(best, combScore(r, c));
  for (std::size_t c : candidates) {
    if (combScore(r, c) >= kFasterShare * best) return c;
  }
  return lag;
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

RhythmFeatures analyseRhythm(const std::vector<float>& onsets, const std::vector<float>& beats,
                             double envelopeRate) {
  RhythmFeatures features;
  const auto low = static_cast<std::size_t>(std::ceil(60.0 * envelopeRate / kFastestBpm));
  const auto high = static_cast<std::size_t>(std::ceil(60.0 * envelopeRate / kSlowestBpm));
  const std::size_t n = std::min(onsets.size(), beats.size());
  if (n < kMinimumSeconds * envelopeRate || n <= 2 * high) return features;
  features.onsetRate = onsetRate(onsets, envelopeRate);
  const std::size_t maxLag = std::min(n / 2, kRefiningMultiples * high + 2);
  const std::vector<double> pulses = autocorrelation(smoothedCentred(beats, true), maxLag);
  const std::size_t first = std::max<std::size_t>(low, 2);
  const std::size_t lag = beatOfFamily(pulses, preferredLag(pulses, envelopeRate, first, high), first, high);
  features.pulseClarity = std::clamp(correlationAt(smoothedCentred(onsets, false), lag), 0.0, 1.0);
  if (pulses[lag] < kClearPulse || features.onsetRate < kFewestOnsets) return features;
  const double period = periodFromMultiples(pulses, lag);
  features.tempoBpm = std::clamp(60.0 * envelopeRate / period, kSlowestBpm, kFastestBpm);
  return features;
}

}  // namespace songlib::analysis
