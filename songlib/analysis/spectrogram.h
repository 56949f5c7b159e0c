#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "songlib/analysis/fft.h"

namespace songlib::analysis {

/// Frame length and hop of the one magnitude spectrogram all features share.
constexpr std::size_t kFrameSize = 2048;
constexpr std::size_t kHopSize = 512;
constexpr std::size_t kBinCount = kFrameSize / 2 + 1;

/// The statistics of spectral shape, zero crossings, pitch classes and contrast are
/// taken from every kShapeFrameStep-th frame (index a multiple of it), 46 ms apart:
/// means and deviations over thousands of frames hardly change, at half the cost.
/// Flux, loudness and the onset envelope need every frame.
constexpr std::size_t kShapeFrameStep = 2;

/// Centre frequency in Hz of a spectrogram bin at sampleRate.
double binFrequency(std::size_t bin, int sampleRate);

/// Spectrogram frames per second at sampleRate.
double frameRate(int sampleRate);

/// One frame: kFrameSize raw samples, their root mean square, and kBinCount
/// magnitudes of the Hann-windowed frame, scaled so a full-scale sine peaks near 1.
struct SpectrumFrame {
  std::size_t index = 0;
  const float* samples = nullptr;
  const float* magnitudes = nullptr;
  double rms = 0;
};

using SpectrumVisitor = std::function<void(const SpectrumFrame&)>;

/// The spectrogram of a stream of samples, computed as the samples arrive: frames
/// start every kHopSize samples, and each is handed to the visitor as soon as its
/// last sample is in. Holds one frame of samples and one block, never the song. A
/// last partial frame is dropped. Not thread-safe: one object per stream.
class SpectrogramStream {
 public:
  explicit SpectrogramStream(SpectrumVisitor visit);

  /// Adds the next count samples and hands on every frame they complete.
  void add(const float* samples, std::size_t count);

  /// Frames handed on so far.
  std::size_t frames() const { return frames_; }

 private:
  SpectrumVisitor visit_;
  std::vector<float> window_;
  float scale_ = 0;
  RealFft fft_;
  std::vector<float> pending_;  // samples from the start of the next frame on
  std::vector<float> magnitudes_;
  std::size_t frames_ = 0;
  // The sums of squares of the hops of the frame at hand, by hop number modulo
  // kHopsPerFrame, and how many hops of the stream have been summed.
  static constexpr std::size_t kHopsPerFrame = kFrameSize / kHopSize;
  float hopSquares_[kHopsPerFrame] = {};
  std::size_t hopsSummed_ = 0;
};

/// The spectrogram of samples held in memory, frame by frame as SpectrogramStream
/// gives it. Returns the number of frames.
std::size_t scanSpectrogram(const std::vector<float>& samples, const SpectrumVisitor& visit);

}  // namespace songlib::analysis
