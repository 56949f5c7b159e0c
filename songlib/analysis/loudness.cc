#include "songlib/analysis/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace songlib::analysis {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAbsoluteGateLufs = -70;
constexpr double kIntegratedRelativeGateLu = -10;
constexpr double kRangeRelativeGateLu = -20;
constexpr std::size_t kGatingBlocks = 4;     // 400 ms of 100 ms
constexpr std::size_t kShortTermBlocks = 30;  // 3 s
constexpr std::size_t kShortTermStep = 10;    // every second

double lufsOf(double meanSquare) { return -0.691 + 10 * std::log10(meanSquare); }
double meanSquareOf(double lufs) { return std::pow(10.0, (lufs + 0.691) / 10); }

/// Mean squares of the windows of `length` blocks ending every `step` blocks from
/// the first full window on.
std::vector<double> windows(const std::vector<double>& blocks, std::size_t length, std::size_t step) {
  std::vector<double> out;
  for (std::size_t end = length; end <= blocks.size(); end += step) {
    double sum = 0;
    for (std::size_t i = end - length; i < end; ++i) sum += blocks[i];
    out.push_back(sum / double(length));
  }
  return out;
}

/// The values at or above the absolute gate, then those at or above relativeLu
/// below their mean.
std::vector<double> gated(const std::vector<double>& values, double relativeLu) {
  std::vector<double> loud;
  const double absolute = meanSquareOf(kAbsoluteGateLufs);
  double sum = 0;
  for (double v : values) {
    if (v >= absolute) {
      loud.push_back(v);
      sum += v;
    }
  }
  if (loud.empty()) return loud;
  const double relative = sum / double(loud.size()) * std::pow(10.0, relativeLu / 10);
  loud.erase(std::remove_if(loud.begin(), loud.end(), [&](double v) { return v < relative; }), loud.end());
  return loud;
}

}  // namespace

double loudnessWeight(SpeakerRole role) {
  switch (role) {
    case SpeakerRole::front: return 1.0;
    case SpeakerRole::surround: return 1.41;
    case SpeakerRole::lowFrequency: return 0.0;
  }
  return 1.0;
}

LoudnessMeter::LoudnessMeter(int sampleRate) : LoudnessMeter(sampleRate, {SpeakerRole::front}) {}

LoudnessMeter::LoudnessMeter(int sampleRate, const std::vector<SpeakerRole>& roles) { restart(sampleRate, roles); }

bool LoudnessMeter::measures(int sampleRate, const std::vector<SpeakerRole>& roles) const {
  return sampleRate == sampleRate_ && roles == roles_;
}

void LoudnessMeter::restart(int sampleRate, const std::vector<SpeakerRole>& roles) {
  sampleRate_ = sampleRate;
  roles_ = roles;
  channels_.assign(roles.size(), Channel());
  for (std::size_t c = 0; c < roles.size(); ++c) channels_[c].weight = loudnessWeight(roles[c]);
  inBlock_ = 0;
  blockSum_ = 0;
  blockLength_ = 0;
  if (sampleRate <= 0) return;
  const double rate = sampleRate;
  // The high shelf of the head, then the RLB high pass, as the standard gives them
  // by their analogue prototypes.
  double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1 + k / q + k * k;
  k_.b0 = (vh + vb * k / q + k * k) / a0;
  k_.b1 = 2 * (k * k - vh) / a0;
  k_.b2 = (vh - vb * k / q + k * k) / a0;
  k_.a1 = 2 * (k * k - 1) / a0;
  k_.a2 = (1 - k / q + k * k) / a0;
  f0 = 38.13547087602444;
  q = 0.5003270373238773;
  k = std::tan(kPi * f0 / rate);
  a0 = 1 + k / q + k * k;
  k_.c1 = 2 * (k * k - 1) / a0;
  k_.c2 = (1 - k / q + k * k) / a0;
  blockLength_ = static_cast<std::size_t>((sampleRate + 5) / 10);
}

namespace {

/// Two channels' values side by side in one register (GCC's and Clang's vector
/// extension), so that the two recursions share each instruction.
using Pair = double __attribute__((vector_size(16)));

/// The filters' state of one channel (V = double) or of two side by side (V = Pair).
template <typename V>
struct Lanes {
  V x1, x2, s1, s2, y1, y2;
};

/// Filters the next run samples, which sampleAt(i) gives, through both filters of
/// state f and returns the sum of squares of the output. The state is in locals to
/// stay in registers.
template <typename V, typename Coefficients, typename Samples>
V filterRun(const Coefficients& k, Lanes<V>& state, std::size_t run, Samples sampleAt) {
  Lanes<V> f = state;
  V sum = f.x1 - f.x1;
  for (std::size_t i = 0; i < run; ++i) {
    const V x = sampleAt(i);
    const V s = (k.b0 * x + k.b1 * f.x1 + k.b2 * f.x2 - k.a2 * f.s2) - k.a1 * f.s1;
    const V y = (s - 2 * f.s1 + f.s2 - k.c2 * f.y2) - k.c1 * f.y1;
    f.x2 = f.x1;
    f.x1 = x;
    f.s2 = f.s1;
    f.s1 = s;
    f.y2 = f.y1;
    f.y1 = y;
    sum += y * y;
  }
  state = f;
  return sum;
}

/// The state of one channel, or of two side by side, from the channels' own.
template <typename Channel>
Lanes<double> lanesOf(const Channel& c) {
  return {c.x1, c.x2, c.s1, c.s2, c.y1, c.y2};
}

template <typename Channel>
Lanes<Pair> lanesOf(const Channel& a, const Channel& b) {
  return {Pair{a.x1, b.x1}, Pair{a.x2, b.x2}, Pair{a.s1, b.s1}, Pair{a.s2, b.s2}, Pair{a.y1, b.y1}, Pair{a.y2, b.y2}};
}

/// Keeps lane `lane` of the state f as channel c's own.
template <typename Channel, typename V>
void keepLanes(const Lanes<V>& f, int lane, Channel& c) {
  auto at = [lane](const auto& v) {
    if constexpr (std::is_same_v<V, double>) {
      (void)lane;
      return v;
    } else {
      return v[lane];
    }
  };
  c.x1 = at(f.x1);
  c.x2 = at(f.x2);
  c.s1 = at(f.s1);
  c.s2 = at(f.s2);
  c.y1 = at(f.y1);
  c.y2 = at(f.y2);
}

}  // namespace

void LoudnessMeter::addRun(const float* const* samples, std::size_t at, std::size_t run) {
  // The channels that count (the LFE does not), two at a time.
  std::size_t held = 0;
  std::size_t pair[2];
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    if (channels_[c].weight == 0) continue;
    pair[held++] = c;
    if (held < 2) continue;
    Channel& a = channels_[pair[0]];
    Channel& b = channels_[pair[1]];
    const float* pa = samples[pair[0]] + at;
    const float* pb = samples[pair[1]] + at;
    Lanes<Pair> f = lanesOf(a, b);
    const Pair sum = filterRun(k_, f, run, [pa, pb](std::size_t i) { return Pair{pa[i], pb[i]}; });
    keepLanes(f, 0, a);
    keepLanes(f, 1, b);
    blockSum_ += a.weight * sum[0] + b.weight * sum[1];
    held = 0;
  }
  if (held == 1) {
    Channel& a = channels_[pair[0]];
    const float* pa = samples[pair[0]] + at;
    Lanes<double> f = lanesOf(a);
    const double sum = filterRun(k_, f, run, [pa](std::size_t i) { return double(pa[i]); });
    keepLanes(f, 0, a);
    blockSum_ += a.weight * sum;
  }
}

void LoudnessMeter::add(const float* const* channels, std::size_t frames) {
  if (blockLength_ == 0) return;
  std::size_t at = 0;
  while (at < frames) {
    const std::size_t run = std::min(frames - at, blockLength_ - inBlock_);
    addRun(channels, at, run);
    inBlock_ += run;
    at += run;
    if (inBlock_ == blockLength_) {
      blocks_.push_back(blockSum_ / double(blockLength_));
      blockSum_ = 0;
      inBlock_ = 0;
    }
  }
}

void LoudnessMeter::add(const float* samples, std::size_t count) {
  const float* const channels[] = {samples};
  if (channels_.size() == 1) add(channels, count);
}

LoudnessMeasure LoudnessMeter::measure() const {
  LoudnessMeasure measure;
  if (blockLength_ == 0) return measure;
  measure.ok = true;
  const std::vector<double> integrated = gated(windows(blocks_, kGatingBlocks, 1), kIntegratedRelativeGateLu);
  if (integrated.empty()) {
    measure.integratedLufs = -std::numeric_limits<double>::infinity();
    return measure;
  }
  double sum = 0;
  for (double v : integrated) sum += v;
  measure.integratedLufs = lufsOf(sum / double(integrated.size()));
  std::vector<double> shortTerm = gated(windows(blocks_, kShortTermBlocks, kShortTermStep), kRangeRelativeGateLu);
  if (shortTerm.empty()) return measure;
  std::sort(shortTerm.begin(), shortTerm.end());
  const double last = double(shortTerm.size() - 1);
  const auto low = static_cast<std::size_t>(last * 0.10 + 0.5);
  const auto high = static_cast<std::size_t>(last * 0.95 + 0.5);
  measure.rangeLu = lufsOf(shortTerm[high]) - lufsOf(shortTerm[low]);
  return measure;
}

LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate) {
  LoudnessMeter meter(sampleRate);
  meter.add(samples.data(), samples.size());
  return meter.measure();
}

}  // namespace songlib::analysis
