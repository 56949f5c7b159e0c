/*
 * Turns one song's audio into a feature vector, or into a status and text saying why there is
 * none. Mono samples run through one spectrogram, whose callback hands each frame to four feature
 * accumulators, while a loudness meter is fed beside it from the mono samples or the file's own
 * channels. The final step checks length, meter and silence in that order, and only then reads the
 * accumulators out.
 */
#include "songlib/analysis/analyser.h"

#include <cmath>
#include <cstdio>

#include "songlib/analysis/contrast_features.h"
#include "songlib/analysis/loudness.h"
#include "songlib/analysis/mel_features.h"
#include "songlib/analysis/rhythm.h"
#include "songlib/analysis/spectral_features.h"
#include "songlib/analysis/spectrogram.h"
#include "songlib/analysis/tonal_features.h"

namespace songlib::analysis {
namespace {

AnalysisResult refused(AnalysisStatus status, double duration, const std::string& error) {
  AnalysisResult result;
  result.status = status;
  result.durationSeconds = duration;
  result.error = error;
  return result;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

// The spectrogram's callback captures this, so a State must stay at one address; the analyser
// keeps it on the heap and never copies or moves it.
struct SongAnalyser::State {
  State()
      : loudness(kAnalysisSampleRate),
        spectral(kAnalysisSampleRate),
        mel(kAnalysisSampleRate),
        tonal(kAnalysisSampleRate),
        contrast(kAnalysisSampleRate),
        spectrogram([this](const SpectrumFrame& frame) {
          spectral.addFrame(frame);
          mel.addFrame(frame);
          tonal.addFrame(frame);
          contrast.addFrame(frame);
        }) {}

  LoudnessMeter loudness;
  SpectralFeatures spectral;
  MelFeatures mel;
  TonalFeatures tonal;
  ContrastFeatures contrast;
  // Declared after the accumulators its callback feeds, so they are built before it and destroyed
  // after it.
  SpectrogramStream spectrogram;
  bool allZero = true;
  bool loudnessOfChannels = false;
};

SongAnalyser::SongAnalyser() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr can delete a State only where the type is complete.
SongAnalyser::~SongAnalyser() = default;

void SongAnalyser::add(const float* samples, std::size_t count) {
  // Stops at the first non-zero sample, and later blocks skip the loop altogether. A song with no
  // samples keeps allZero true and so ends as silent.
  for (std::size_t i = 0; i < count && state_->allZero; ++i) state_->allZero = samples[i] == 0.0f;
  if (!state_->loudnessOfChannels) state_->loudness.add(samples, count);
  state_->spectrogram.add(samples, count);
}

void SongAnalyser::addChannels(const ChannelBlock& block) {
  LoudnessMeter& meter = state_->loudness;
  // The first block restarts the meter even if rate and roles already match, as it may have been
  // fed mono samples; later blocks restart it only when either changes.
  if (!state_->loudnessOfChannels || !meter.measures(block.sampleRate, *block.roles)) {
    state_->loudnessOfChannels = true;
    meter.restart(block.sampleRate, *block.roles);
  }
  meter.add(block.planes, block.frames);
}

AnalysisResult SongAnalyser::finish(double durationSeconds, const std::string& label) {
  // Tested before silence, so 5 s of zeros is tooShort, not silent; exactly 10 s passes.
  if (durationSeconds < kMinimumSongSeconds) {
    return refused(AnalysisStatus::tooShort, durationSeconds,
                   "analyse(" + label + "): " + secondsText(durationSeconds) +
                       " is shorter than " + secondsText(kMinimumSongSeconds));
  }
  const LoudnessMeasure loudness = state_->loudness.measure();
  if (!loudness.ok) {
    return refused(AnalysisStatus::cannotDecode, durationSeconds,
                   "analyse(" + label + "): loudness meter failed");
  }
  // NaN compares false with the limit, so it needs the finite test to be refused. Exactly -60 LUFS
  // passes.
  if (state_->allZero || !std::isfinite(loudness.integratedLufs) ||
      loudness.integratedLufs < kSilenceLufs) {
    return refused(AnalysisStatus::silent, durationSeconds,
                   "analyse(" + label + "): silent (below -60 LUFS)");
  }
  AnalysisResult result;
  result.status = AnalysisStatus::ok;
  result.durationSeconds = durationSeconds;
  FeatureVector& features = result.features;
  state_->spectral.write(features);
  state_->mel.write(features);
  state_->tonal.write(features);
  state_->contrast.write(features);
  // Rhythm is worked out only now, from the envelopes mel gathered over all frames.
  const RhythmFeatures rhythm =
      analyseRhythm(state_->mel.onsetEnvelope(), state_->mel.beatEnvelope(), frameRate(kAnalysisSampleRate));
  features[kTempo] = static_cast<float>(rhythm.tempoBpm);
  features[kPulseClarity] = static_cast<float>(rhythm.pulseClarity);
  features[kOnsetRate] = static_cast<float>(rhythm.onsetRate);
  features[kLoudness] = static_cast<float>(loudness.integratedLufs);
  features[kLoudnessRange] = static_cast<float>(loudness.rangeLu);
  return result;
}


const char* analysisStatusName(AnalysisStatus status) {
  switch (status) {
    case AnalysisStatus::ok: return "ok";
    case AnalysisStatus::cannotDecode: return "cannotDecode";
    case AnalysisStatus::silent: return "silent";
    case AnalysisStatus::tooShort: return "tooShort";
    case AnalysisStatus::unreadable: return "unreadable";
  }
  // Reached only by a value outside the enum.
  return "cannotDecode";
}

// No channel blocks are given, so loudness comes from the mono samples and can differ slightly
// from analyseFile's.
AnalysisResult analyseSamples(const std::vector<float>& samples, double durationSeconds,
                              const std::string& label) {
  SongAnalyser analyser;
  analyser.add(samples.data(), samples.size());
  return analyser.finish(durationSeconds, label);
}

AnalysisResult analyseFile(const std::string& path, const AnalysisOptions& options) {
  SongAnalyser analyser;
  const DecodeOutcome decoded = streamAudioFile(
      path, options.maxSeconds, [&](const float* samples, std::size_t count) { analyser.add(samples, count); },
      [&](const ChannelBlock& block) { analyser.addChannels(block); });
  if (!decoded.ok) {
    // Samples fed before the failure are dropped with the analyser, so no partial features get
    // out.
    return refused(decoded.passing ? AnalysisStatus::unreadable : AnalysisStatus::cannotDecode, 0, decoded.error);
  }
  return analyser.finish(decoded.durationSeconds, path);
}

}  // namespace songlib::analysis
