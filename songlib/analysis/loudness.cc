#include "songlib/analysis/loudness.h"

#include <ebur128.h>

namespace songlib::analysis {

struct LoudnessMeter::Meter {
  explicit Meter(int sampleRate)
      : state(ebur128_init(1, static_cast<unsigned long>(sampleRate), EBUR128_MODE_I | EBUR128_MODE_LRA)),
        failed(state == nullptr) {}
  ~Meter() {
    if (state) ebur128_destroy(&state);
  }
  ebur128_state* state;
  bool failed;
};

LoudnessMeter::LoudnessMeter(int sampleRate) : meter_(std::make_unique<Meter>(sampleRate)) {}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const float* samples, std::size_t count) {
  if (meter_->failed || count == 0) return;
  meter_->failed = ebur128_add_frames_float(meter_->state, samples, count) != EBUR128_SUCCESS;
}

LoudnessMeasure LoudnessMeter::measure() const {
  LoudnessMeasure measure;
  if (meter_->failed) return measure;
  ebur128_state* state = meter_->state;
  if (ebur128_loudness_global(state, &measure.integratedLufs) != EBUR128_SUCCESS) return measure;
  if (ebur128_loudness_range(state, &measure.rangeLu) != EBUR128_SUCCESS) return measure;
  measure.ok = true;
  return measure;
}

LoudnessMeasure measureLoudness(const std::vector<float>& samples, int sampleRate) {
  LoudnessMeter meter(sampleRate);
  meter.add(samples.data(), samples.size());
  return meter.measure();
}

}  // namespace songlib::analysis
