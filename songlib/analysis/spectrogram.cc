/*
 * Cuts a sample stream into overlapping Hann-windowed frames and passes each one's spectrum and
 * RMS to a callback. Samples collect in a pending buffer until a frame is full. The pointers
 * handed out lead into the stream's own buffers, so a visitor must copy what it keeps.
 */
#include "songlib/analysis/spectrogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace songlib::analysis {

double binFrequency(std::size_t bin, int sampleRate) {
  return static_cast<double>(bin) * sampleRate / kFrameSize;
}

double frameRate(int sampleRate) { return static_cast<double>(sampleRate) / kHopSize; }

SpectrogramStream::SpectrogramStream(SpectrumVisitor visit)
    : visit_(std::move(visit)), window_(kFrameSize), fft_(kFrameSize), magnitudes_(kBinCount) {
  double windowSum = 0;
  for (std::size_t n = 0; n < kFrameSize; ++n) {
    window_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * n / kFrameSize));
    windowSum += window_[n];
  }
  // A sine's energy splits between positive and negative frequency, so a unit sine peaks at half
  // the window sum; with a sum of 1024 the scale is 1/512.
  scale_ = static_cast<float>(2.0 / windowSum);
  pending_.reserve(2 * kFrameSize);
}

void SpectrogramStream::add(const float* samples, std::size_t count) {
  pending_.insert(pending_.end(), samples, samples + count);
  std::size_t start = 0;
  for (; start + kFrameSize <= pending_.size(); start += kHopSize) {
    const float* frame = pending_.data() + start;
    float* windowed = fft_.frame();
    for (std::size_t n = 0; n < kFrameSize; ++n) windowed[n] = frame[n] * window_[n];
    fft_.magnitudes(scale_, magnitudes_.data());
    // A frame's squares are those of its hops, each summed once: the frame shares
    // all but its last hop with the frame before.
    for (; hopsSummed_ < frames_ + kHopsPerFrame; ++hopsSummed_) {
      const float* hop = frame + (hopsSummed_ - frames_) * kHopSize;
      float squares = 0;
      for (std::size_t n = 0; n < kHopSize; ++n) squares += hop[n] * hop[n];
      // Hop 4 takes slot 0 from hop 0, which frame 1 no longer covers.
      hopSquares_[hopsSummed_ % kHopsPerFrame] = squares;
    }
    double squares = 0;
    for (std::size_t h = frames_; h < frames_ + kHopsPerFrame; ++h) squares += hopSquares_[h % kHopsPerFrame];
    const double rms = std::sqrt(squares / double(kFrameSize));
    visit_(SpectrumFrame{frames_++, frame, magnitudes_.data(), rms});
  }
  // Dropped only after the loop, since frame points into pending_; fewer than kFrameSize samples
  // stay for the next call.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

std::size_t scanSpectrogram(const std::vector<float>& samples, const SpectrumVisitor& visit) {
  SpectrogramStream stream(visit);
  constexpr std::size_t kBlock = 4096;
  // 10000 samples go in as 4096, 4096 and 1808 and give 16 frames.
  for (std::size_t at = 0; at < samples.size(); at += kBlock) {
    stream.add(samples.data() + at, std::min(kBlock, samples.size() - at));
  }
  return stream.frames();
}

}  // namespace songlib::analysis
