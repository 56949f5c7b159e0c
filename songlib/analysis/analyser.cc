#include "songlib/analysis/analyser.h"

#include <cmath>
#include <cstdio>

#include "songlib/analysis/decoder.h"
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

bool allZero(const std::vector<float>& samples) {
  for (float s : samples) {
    if (s != 0.0f) return false;
  }
  return true;
}

void computeSpectralFeatures(const std::vector<float>& samples, FeatureVector& features) {
  SpectralFeatures spectral(kAnalysisSampleRate);
  MelFeatures mel(kAnalysisSampleRate);
  TonalFeatures tonal(kAnalysisSampleRate);
  scanSpectrogram(samples, [&](const SpectrumFrame& frame) {
    spectral.addFrame(frame);
    mel.addFrame(frame);
    tonal.addFrame(frame);
  });
  spectral.write(features);
  mel.write(features);
  tonal.write(features);
  const RhythmFeatures rhythm = analyseRhythm(mel.onsetEnvelope(), frameRate(kAnalysisSampleRate));
  features[kTempo] = static_cast<float>(rhythm.tempoBpm);
  features[kPulseClarity] = static_cast<float>(rhythm.pulseClarity);
  features[kOnsetRate] = static_cast<float>(rhythm.onsetRate);
}

}  // namespace

const char* analysisStatusName(AnalysisStatus status) {
  switch (status) {
    case AnalysisStatus::ok: return "ok";
    case AnalysisStatus::cannotDecode: return "cannotDecode";
    case AnalysisStatus::silent: return "silent";
    case AnalysisStatus::tooShort: return "tooShort";
  }
  return "cannotDecode";
}

AnalysisResult analyseSamples(const std::vector<float>& samples, double durationSeconds,
                              const std::string& label) {
  if (durationSeconds < kMinimumSongSeconds) {
    return refused(AnalysisStatus::tooShort, durationSeconds,
                   "analyse(" + label + "): " + secondsText(durationSeconds) +
                       " is shorter than " + secondsText(kMinimumSongSeconds));
  }
  const LoudnessMeasure loudness = measureLoudness(samples, kAnalysisSampleRate);
  if (!loudness.ok) {
    return refused(AnalysisStatus::cannotDecode, durationSeconds,
                   "analyse(" + label + "): loudness meter failed");
  }
  if (allZero(samples) || !std::isfinite(loudness.integratedLufs) ||
      loudness.integratedLufs < kSilenceLufs) {
    return refused(AnalysisStatus::silent, durationSeconds,
                   "analyse(" + label + "): silent (below -60 LUFS)");
  }
  AnalysisResult result;
  result.status = AnalysisStatus::ok;
  result.durationSeconds = durationSeconds;
  computeSpectralFeatures(samples, result.features);
  result.features[kLoudness] = static_cast<float>(loudness.integratedLufs);
  result.features[kLoudnessRange] = static_cast<float>(loudness.rangeLu);
  return result;
}

AnalysisResult analyseFile(const std::string& path, const AnalysisOptions& options) {
  const DecodedAudio audio = decodeAudioFile(path, options.maxSeconds);
  if (!audio.ok) return refused(AnalysisStatus::cannotDecode, 0, audio.error);
  return analyseSamples(audio.samples, audio.durationSeconds, path);
}

}  // namespace songlib::analysis
