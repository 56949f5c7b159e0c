#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "songlib/analysis/decoder.h"
#include "songlib/analysis/feature_vector.h"

namespace songlib::analysis {

/// Songs shorter than this are not analysed.
constexpr double kMinimumSongSeconds = 10;
/// Songs whose integrated loudness lies below this are silent.
constexpr double kSilenceLufs = -60;
/// By default only this much of a song from its start is decoded and analysed, which
/// bounds the time of one analysis (the memory does not grow with the length).
constexpr double kDefaultAnalysedSeconds = 300;

/// How an analysis ended. unreadable: the file could not be reached (no permission,
/// locked by another program, gone, a read error of the disk or share), which says
/// nothing about its audio and may pass; the others are the audio's own.
enum class AnalysisStatus { ok, cannotDecode, silent, tooShort, unreadable };

/// "ok", "cannotDecode", "silent", "tooShort" or "unreadable".
const char* analysisStatusName(AnalysisStatus status);

struct AnalysisResult {
  AnalysisStatus status = AnalysisStatus::cannotDecode;
  /// Why the song was not analysed; empty when ok.
  std::string error;
  /// The song's features; all zero unless ok.
  FeatureVector features;
  /// Length of the song in seconds (0 when it could not be decoded).
  double durationSeconds = 0;
};

struct AnalysisOptions {
  /// Seconds from the start of each song to analyse; 0 analyses all of it.
  double maxSeconds = kDefaultAnalysedSeconds;
};

/// The analysis of one song, fed with its samples as they are decoded: every feature
/// is accumulated frame by frame, so it holds one spectrogram frame of audio and the
/// per-frame onset envelope (4 bytes a frame), never the song. Not thread-safe: one
/// object per song.
class SongAnalyser {
 public:
  SongAnalyser();
  ~SongAnalyser();
  SongAnalyser(const SongAnalyser&) = delete;
  SongAnalyser& operator=(const SongAnalyser&) = delete;

  /// Adds the next count mono samples at kAnalysisSampleRate.
  void add(const float* samples, std::size_t count);

  /// Adds the same audio as the file holds it, for the loudness, which sums the
  /// channels' power at the file's own rate; once given any, the loudness comes from
  /// these alone, else from the mono samples.
  void addChannels(const ChannelBlock& block);

  /// The result for a song of durationSeconds whose samples were all added; label
  /// names the song in error texts. Call once.
  AnalysisResult finish(double durationSeconds, const std::string& label);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Decodes the file and computes its feature vector. Thread-safe: calls on different
/// threads share nothing, and the same file always gives the same result.
AnalysisResult analyseFile(const std::string& path, const AnalysisOptions& options = {});

/// The feature vector of mono samples at kAnalysisSampleRate from a song of
/// durationSeconds; label names the song in error texts.
AnalysisResult analyseSamples(const std::vector<float>& samples, double durationSeconds,
                              const std::string& label);

}  // namespace songlib::analysis
