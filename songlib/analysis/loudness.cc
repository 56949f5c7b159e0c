#include "songlib/analysis/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

LoudnessMeter::LoudnessMeter(int sampleRate) {
  if (sampleRate <= 0) return;
  const double rate = sampleRate;
  // The high shelf of the head, then the RLB high pass, as the standard gives them
  // by their analogue prototypes.
  double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1 + k / q + k * k;
  filters_.b0 = (vh + vb * k / q + k * k) / a0;
  filters_.b1 = 2 * (k * k - vh) / a0;
  filters_.b2 = (vh - vb * k / q + k * k) / a0;
  filters_.a1 = 2 * (k * k - 1) / a0;
  filters_.a2 = (1 - k / q + k * k) / a0;
  f0 = 38.13547087602444;
  q = 0.5003270373238773;
  k = std::tan(kPi * f0 / rate);
  a0 = 1 + k / q + k * k;
  filters_.c1 = 2 * (k * k - 1) / a0;
  filters_.c2 = (1 - k / q + k * k) / a0;
  blockLength_ = static_cast<std::size_t>((sampleRate + 5) / 10);
}

void LoudnessMeter::add(const float* samples, std::size_t count) {
  if (blockLength_ == 0) return;
  // The filters' state in locals, a run to the end of the 100 ms block at a time,
  // so the loop keeps everything in registers.
  Filters f = filters_;
  std::size_t at = 0;
  while (at < count) {
    const std::size_t run = std::min(count - at, blockLength_ - inBlock_);
    double sum = 0;
    for (std::size_t i = at; i < at + run; ++i) {
      const double x = samples[i];
      const double s = (f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a2 * f.s2) - f.a1 * f.s1;
      const double y = (s - 2 * f.s1 + f.s2 - f.c2 * f.y2) - f.c1 * f.y1;
      f.x2 = f.x1;
      f.x1 = x;
      f.s2 = f.s1;
      f.s1 = s;
      f.y2 = f.y1;
      f.y1 = y;
      sum += y * y;
    }
    blockSum_ += sum;
    inBlock_ += run;
    at += run;
    if (inBlock_ == blockLength_) {
      blocks_.push_back(blockSum_ / double(blockLength_));
      blockSum_ = 0;
      inBlock_ = 0;
    }
  }
  filters_ = f;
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
