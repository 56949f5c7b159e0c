#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace songlib::analysis {

/// Frame length and hop of the one magnitude spectrogram all features share.
constexpr std::size_t kFrameSize = 2048;
constexpr std::size_t kHopSize = 512;
constexpr std::size_t kBinCount = kFrameSize / 2 + 1;

/// Centre frequency in Hz of a spectrogram bin at sampleRate.
double binFrequency(std::size_t bin, int sampleRate);

/// Spectrogram frames per second at sampleRate.
double frameRate(int sampleRate);

/// One frame: kFrameSize raw samples and kBinCount magnitudes of the Hann-windowed
/// frame, scaled so a full-scale sine peaks near 1.
struct SpectrumFrame {
  std::size_t index = 0;
  const float* samples = nullptr;
  const float* magnitudes = nullptr;
};

using SpectrumVisitor = std::function<void(const SpectrumFrame&)>;

/// Computes the spectrogram frame by frame (frames start every kHopSize samples; the
/// last partial frame is dropped) and hands each to visit, in order, without keeping
/// the whole spectrogram in memory. Returns the number of frames.
std::size_t scanSpectrogram(const std::vector<float>& samples, const SpectrumVisitor& visit);

}  // namespace songlib::analysis
