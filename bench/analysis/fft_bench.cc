// Bench of the spectrogram's transform: songlib's own real FFT against the one in
// libavutil (av_tx, real-to-complex), both turning 2,048 windowed samples into 1,025
// magnitudes, as the analysis does for every frame. The two run in turn, in rounds,
// on the same frames; the figure is the median ratio of their CPU times.
//
//   fft_bench [--frames N] [--rounds N]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/tx.h>
}

#include "songlib/analysis/fft.h"
#include "songlib/analysis/spectrogram.h"

namespace {

using namespace songlib::analysis;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

/// Frames of a noisy chord, as a song would give them.
std::vector<float> makeFrames(std::size_t frames) {
  std::vector<float> samples(frames * kFrameSize);
  unsigned state = 1;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    state = state * 1103515245u + 12345u;
    const double noise = double(state >> 8) / double(1u << 24) - 0.5;
    samples[n] = float(0.3 * std::sin(0.05 * double(n)) + 0.2 * std::sin(0.31 * double(n)) + 0.1 * noise);
  }
  return samples;
}

struct AvTx {
  AvTx() {
    const float scale = 1.0f;
    ok = av_tx_init(&context, &transform, AV_TX_FLOAT_RDFT, 0, int(kFrameSize), &scale, 0) == 0;
  }
  ~AvTx() { av_tx_uninit(&context); }
  AVTXContext* context = nullptr;
  av_tx_fn transform = nullptr;
  bool ok = false;
};

/// av_tx's transform and the magnitudes of its bins, scaled as RealFft::magnitudes.
void avTxMagnitudes(AvTx& tx, float* input, float scale, AVComplexFloat* bins, float* output) {
  tx.transform(tx.context, bins, input, sizeof(float));
  for (std::size_t k = 0; k < kBinCount; ++k) {
    output[k] = scale * std::sqrt(bins[k].re * bins[k].re + bins[k].im * bins[k].im);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t frameCount = 20000;
  int rounds = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--frames") frameCount = std::max(1, std::atoi(argv[i + 1]));
    else if (name == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  AvTx tx;
  if (!tx.ok) {
    std::fprintf(stderr, "av_tx could not set up a real transform of %zu samples\n", kFrameSize);
    return 1;
  }
  const std::vector<float> frames = makeFrames(frameCount);
  RealFft ours(kFrameSize);
  std::vector<float> input(kFrameSize), ourOut(kBinCount), theirOut(kBinCount);
  std::vector<AVComplexFloat> bins(kBinCount + 1);
  const float scale = 1.0f / 1024;
  double checksum = 0, largestDifference = 0;
  std::vector<double> ourTimes, theirTimes, ratios;
  for (int round = 0; round < rounds; ++round) {
    double start = threadCpuSeconds();
    for (std::size_t f = 0; f < frameCount; ++f) {
      ours.magnitudes(frames.data() + f * kFrameSize, scale, ourOut.data());
      checksum += ourOut[f % kBinCount];
    }
    ourTimes.push_back(threadCpuSeconds() - start);
    start = threadCpuSeconds();
    for (std::size_t f = 0; f < frameCount; ++f) {
      // av_tx may use its input as scratch space: each frame is copied first, which
      // the spectrogram does anyway when it applies the window.
      std::copy_n(frames.data() + f * kFrameSize, kFrameSize, input.data());
      avTxMagnitudes(tx, input.data(), scale, bins.data(), theirOut.data());
      checksum += theirOut[f % kBinCount];
    }
    theirTimes.push_back(threadCpuSeconds() - start);
    ratios.push_back(ourTimes.back() / theirTimes.back());
  }
  for (std::size_t f = 0; f < std::min<std::size_t>(frameCount, 200); ++f) {
    ours.magnitudes(frames.data() + f * kFrameSize, scale, ourOut.data());
    std::copy_n(frames.data() + f * kFrameSize, kFrameSize, input.data());
    avTxMagnitudes(tx, input.data(), scale, bins.data(), theirOut.data());
    float peak = 0;
    for (float m : ourOut) peak = std::max(peak, m);
    for (std::size_t k = 0; k < kBinCount; ++k) {
      largestDifference = std::max(largestDifference, double(std::abs(ourOut[k] - theirOut[k]) / peak));
    }
  }
  std::printf("frames of %zu samples: %zu, rounds: %d (checksum %.3g)\n", kFrameSize, frameCount, rounds, checksum);
  std::printf("songlib RealFft:        %.1f ns per frame (median)\n", 1e9 * median(ourTimes) / double(frameCount));
  std::printf("libavutil av_tx RDFT:   %.1f ns per frame (median)\n", 1e9 * median(theirTimes) / double(frameCount));
  std::printf("RealFft / av_tx time:   %.2f  (median of %d rounds, %.2f to %.2f)\n", median(ratios), rounds,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  std::printf("largest difference of a magnitude, relative to the frame's peak: %.2g\n", largestDifference);
  return 0;
}
