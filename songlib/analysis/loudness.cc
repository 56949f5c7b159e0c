#include "songlib/analysis/loudness.h"

#include <ebur128.h>

#include <memory>

namespace songlib::analysis {
namespace {

struct MeterCloser {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

}  // namespace

LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate) {
  LoudnessMeasure measure;
  std::unique_ptr<ebur128_state, MeterCloser> meter(
      ebur128_init(1, static_cast<unsigned long>(sampleRate), EBUR128_MODE_I | EBUR128_MODE_LRA));
  if (!meter) return measure;
  if (ebur128_add_frames_float(meter.get(), samples.data(), samples.size()) != EBUR128_SUCCESS) {
    return measure;
  }
  if (ebur128_loudness_global(meter.get(), &measure.integratedLufs) != EBUR128_SUCCESS) {
    return measure;
  }
  if (ebur128_loudness_range(meter.get(), &measure.rangeLu) != EBUR128_SUCCESS) return measure;
  measure.ok = true;
  return measure;
}

}  // namespace songlib::analysis
