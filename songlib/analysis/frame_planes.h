#pragma once

#include <cstddef>
#include <vector>

#include "songlib/analysis/ffmpeg_api.h"
#include "songlib/analysis/speaker_role.h"

namespace songlib::analysis {

/// The role of each channel of a layout, in the layout's order. A layout that does
/// not say its channels (a WAV file without a channel mask) is taken as FFmpeg's
/// default layout for that many channels. api: the loaded decoding libraries.
std::vector<SpeakerRole> speakerRoles(const FfmpegApi& api, const AVChannelLayout& layout);

/// Damaged float files can hold NaN, infinities or absurd values, which would turn
/// every feature into NaN: those samples become silence, the rest is held to +-16
/// (24 dB above full scale, far beyond any real overshoot).
void sanitiseSamples(float* samples, std::size_t count);

/// A decoded frame's samples as one plane of floats per channel, whatever the
/// decoder's sample format, sanitised. The planes are kept from frame to frame, so
/// memory stays at one frame. Not thread-safe: one per decode.
class FramePlanes {
 public:
  /// Takes the frame's samples; false for a sample format it does not know.
  bool fill(const AVFrame& frame);

  /// One pointer per channel, each to frames() floats.
  const float* const* planes() const { return pointers_.data(); }
  std::size_t channels() const { return pointers_.size(); }
  std::size_t frames() const { return frames_; }

  /// Takes planar float samples from elsewhere (another decoder), sanitised.
  void fill(const float* const* planes, std::size_t channels, std::size_t frames);

 private:
  void resize(std::size_t channels, std::size_t frames);

  std::vector<std::vector<float>> data_;
  std::vector<const float*> pointers_;
  std::size_t frames_ = 0;
};

}  // namespace songlib::analysis
