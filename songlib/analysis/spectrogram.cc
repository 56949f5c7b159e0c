#include "songlib/analysis/spectrogram.h"

#include <cmath>

#include "songlib/analysis/fft.h"

namespace songlib::analysis {

double binFrequency(std::size_t bin, int sampleRate) {
  return static_cast<double>(bin) * sampleRate / kFrameSize;
}

double frameRate(int sampleRate) { return static_cast<double>(sampleRate) / kHopSize; }

std::size_t scanSpectrogram(const std::vector<float>& samples, const SpectrumVisitor& visit) {
  if (samples.size() < kFrameSize) return 0;
  std::vector<float> window(kFrameSize);
  double windowSum = 0;
  for (std::size_t n = 0; n < kFrameSize; ++n) {
    window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * n / kFrameSize));
    windowSum += window[n];
  }
  const float scale = static_cast<float>(2.0 / windowSum);
  RealFft fft(kFrameSize);
  std::vector<float> windowed(kFrameSize);
  std::vector<float> magnitudes(kBinCount);
  const std::size_t frames = 1 + (samples.size() - kFrameSize) / kHopSize;
  for (std::size_t f = 0; f < frames; ++f) {
    const float* frame = samples.data() + f * kHopSize;
    for (std::size_t n = 0; n < kFrameSize; ++n) windowed[n] = frame[n] * window[n];
    fft.magnitudes(windowed.data(), scale, magnitudes.data());
    visit(SpectrumFrame{f, frame, magnitudes.data()});
  }
  return frames;
}

}  // namespace songlib::analysis
