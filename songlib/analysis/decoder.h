#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "songlib/analysis/speaker_role.h"

namespace songlib::analysis {

/// The one sample rate of all analysis.
constexpr int kAnalysisSampleRate = 22050;

/// A decoded song: mono float samples at kAnalysisSampleRate, nominally in [-1, 1].
struct DecodedAudio {
  bool ok = false;
  /// Why decoding failed, "decode(" + path + "): " + reason; empty when ok.
  std::string error;
  std::vector<float> samples;
  /// True when decoding stopped at the requested maximum before the end.
  bool truncated = false;
  /// Length of the whole song in seconds: the decoded length, or when truncated the
  /// container's length if it tells a longer one.
  double durationSeconds = 0;
};

/// Receives decoded audio in order, one block of count mono samples at a time. The
/// block is valid only during the call.
using SampleVisitor = std::function<void(const float* samples, std::size_t count)>;

/// Decoded audio as the file holds it, before the downmix and the resampling: one
/// plane of floats per channel, nominally in [-1, 1], at the file's own rate.
struct ChannelBlock {
  int sampleRate = 0;
  /// The role of each channel, one per plane.
  const std::vector<SpeakerRole>* roles = nullptr;
  const float* const* planes = nullptr;
  std::size_t frames = 0;
};

/// Receives the file's own channels in order, one block at a time; the rate and the
/// channels may change from one block to the next (chained streams). The block is
/// valid only during the call.
using ChannelVisitor = std::function<void(const ChannelBlock& block)>;

/// How a streamed decode ended; the samples went to the visitor.
struct DecodeOutcome {
  bool ok = false;
  /// Why decoding failed, "decode(" + path + "): " + reason; empty when ok.
  std::string error;
  /// True when the failure lay in reaching the file (no permission, locked by
  /// another program, gone, a read error of the disk or share), not in its audio: the
  /// same file may decode later.
  bool passing = false;
  /// Samples handed to the visitor.
  std::size_t sampleCount = 0;
  /// As in DecodedAudio.
  bool truncated = false;
  double durationSeconds = 0;
};

/// Whether the decoding libraries are there (loading them when the build loads them
/// on demand); false, with what is missing in *error, when not.
bool decodingAvailable(std::string* error);

/// Decodes the file as decodeAudioFile() does, but hands the samples to visit block by
/// block as they are decoded instead of keeping them, so memory stays at a few decoded
/// frames whatever the song's length. When given, channels receives the same audio
/// before the downmix, up to the same maximum, as each frame is decoded. A file that
/// FFmpeg refuses before giving any audio goes to the second decoder of its format
/// (libvorbisfile for Ogg Vorbis), and a failure of both names both reasons
/// ("FFmpeg: ...; libvorbisfile: ..."). On failure the visitors may already have seen
/// samples; the outcome says to disregard them.
DecodeOutcome streamAudioFile(const std::string& path, double maxSeconds, const SampleVisitor& visit,
                              const ChannelVisitor& channels = {});

/// Decodes the first audio stream of the file at path with FFmpeg, mixes all channels
/// down to mono with equal weights and resamples to kAnalysisSampleRate with fixed
/// resampler settings, so one file always gives the same samples. maxSeconds > 0 stops
/// after that much audio; 0 decodes everything. Channel count and rate may change
/// within the file (chained streams). Samples that are not finite become 0 and the
/// rest is held to +-16. A file that opens but yields no audio
/// at all, or mostly undecodable packets, fails. Safe to call from several threads at
/// once (each call has its own decoder, running single-threaded).
DecodedAudio decodeAudioFile(const std::string& path, double maxSeconds = 0);

}  // namespace songlib::analysis
