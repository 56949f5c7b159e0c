/*
 * Turns decoded audio into one plane of floats per channel and works out which role each channel
 * plays in loudness. Both fill methods first size the planes through resize, then copy into them
 * and clamp damaged values in place. A decoded frame goes through a switch on its sample format
 * that picks the matching copyPlanes, while planar floats from elsewhere are copied directly. The
 * planes are reused between calls, so pointers and samples read from them hold only until the next
 * fill.
 */
#include "songlib/analysis/frame_planes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace songlib::analysis {
namespace {

// Channels that a loudness meter weighs as surround: the side and back ones, low
// and high.
constexpr std::uint64_t kSurroundMask = AV_CH_BACK_LEFT | AV_CH_BACK_CENTER | AV_CH_BACK_RIGHT |
                                        AV_CH_TOP_BACK_LEFT | AV_CH_TOP_BACK_CENTER | AV_CH_TOP_BACK_RIGHT |
                                        AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT | AV_CH_SURROUND_DIRECT_LEFT |
                                        AV_CH_SURROUND_DIRECT_RIGHT;

// The range test comes before the shift because shifting a 64-bit value by a negative count or by
// 64 or more is undefined. A channel that matches neither test, an unknown one included, counts as
// front.
SpeakerRole roleOf(AVChannel channel) {
  if (channel == AV_CHAN_LOW_FREQUENCY || channel == AV_CHAN_LOW_FREQUENCY_2) return SpeakerRole::lowFrequency;
  if (channel >= 0 && channel < 64 && ((std::uint64_t{1} << channel) & kSurroundMask) != 0) {
    return SpeakerRole::surround;
  }
  return SpeakerRole::front;
}

/// One sample of format T as a float in [-1, 1].
inline float toFloat(std::uint8_t v) { return (float(v) - 128.0f) * (1.0f / 128.0f); }
inline float toFloat(std::int16_t v) { return float(v) * (1.0f / 32768.0f); }
// Scales in double because a float's 24-bit mantissa can't hold every 32-bit integer; the value is
// rounded to float once, at the end.
inline float toFloat(std::int32_t v) { return float(double(v) * (1.0 / 2147483648.0)); }
inline float toFloat(std::int64_t v) { return float(double(v) * (1.0 / 9223372036854775808.0)); }
inline float toFloat(float v) { return v; }
inline float toFloat(double v) { return float(v); }

/// Copies the frame's samples of format T, planar or interleaved, into one plane a
/// channel; each loop runs over contiguous samples so that it vectorises.
template <typename T>
void copyPlanes(const AVFrame& frame, bool planar, std::vector<std::vector<float>>& data) {
  // The channel count comes from the planes, so they must already be sized for this frame.
  const std::size_t channels = data.size();
  const std::size_t frames = static_cast<std::size_t>(frame.nb_samples);
  if (planar) {
    for (std::size_t c = 0; c < channels; ++c) {
      // extended_data reaches every plane, whereas the frame's data array has a fixed number of
      // entries.
      const T* in = reinterpret_cast<const T*>(frame.extended_data[c]);
      float* out = data[c].data();
      for (std::size_t n = 0; n < frames; ++n) out[n] = toFloat(in[n]);
    }
    return;
  }
  const T* in = reinterpret_cast<const T*>(frame.extended_data[0]);
  if (channels == 2) {
    float* left = data[0].data();
    float* right = data[1].data();
    for (std::size_t n = 0; n < frames; ++n) {
      left[n] = toFloat(in[2 * n]);
      right[n] = toFloat(in[2 * n + 1]);
    }
    return;
  }
  // Channel c of frame n lies at n * channels + c: with 6 channels, frame 2 of channel 3 is sample
  // 15.
  for (std::size_t c = 0; c < channels; ++c) {
    float* out = data[c].data();
    for (std::size_t n = 0; n < frames; ++n) out[n] = toFloat(in[n * channels + c]);
  }
}

}  // namespace

std::vector<SpeakerRole> speakerRoles(const FfmpegApi& api, const AVChannelLayout& layout) {
  AVChannelLayout known{};
  const AVChannelLayout* used = &layout;
  // An unspecified layout names no channels, so without the default each would come out as front
  // and a 5.1 file's LFE would be weighed too.
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    api.av_channel_layout_default(&known, layout.nb_channels);
    used = &known;
  }
  std::vector<SpeakerRole> roles;
  for (int c = 0; c < layout.nb_channels; ++c) {
    roles.push_back(roleOf(api.av_channel_layout_channel_from_index(used, static_cast<unsigned>(c))));
  }
  return roles;
}

void sanitiseSamples(float* samples, std::size_t count) {
  constexpr float kLimit = 16.0f;
  for (std::size_t i = 0; i < count; ++i) {
    float& s = samples[i];
    // NaN compares false with both limits, so this test has to catch it before the clamps.
    if (!std::isfinite(s)) s = 0.0f;
    else if (s > kLimit) s = kLimit;
    else if (s < -kLimit) s = -kLimit;
  }
}

void FramePlanes::resize(std::size_t channels, std::size_t frames) {
  data_.resize(channels);
  pointers_.resize(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    // Planes grow but don't shrink: after 1152 frames, a fill of 576 leaves 1152 floats in the
    // plane, and only frames_ tells how many are current.
    if (data_[c].size() < frames) data_[c].resize(frames);
    // Growing a plane can move its storage, so the pointer is taken again each time.
    pointers_[c] = data_[c].data();
  }
  frames_ = frames;
}

// A frame of zero samples is accepted and gives empty planes. On false the planes don't hold this
// frame's samples.
bool FramePlanes::fill(const AVFrame& frame) {
  const int channels = frame.ch_layout.nb_channels;
  if (channels < 1 || frame.nb_samples < 0) return false;
  resize(static_cast<std::size_t>(channels), static_cast<std::size_t>(frame.nb_samples));
  switch (static_cast<AVSampleFormat>(frame.format)) {
    case AV_SAMPLE_FMT_U8: copyPlanes<std::uint8_t>(frame, false, data_); break;
    case AV_SAMPLE_FMT_U8P: copyPlanes<std::uint8_t>(frame, true, data_); break;
    case AV_SAMPLE_FMT_S16: copyPlanes<std::int16_t>(frame, false, data_); break;
    case AV_SAMPLE_FMT_S16P: copyPlanes<std::int16_t>(frame, true, data_); break;
    case AV_SAMPLE_FMT_S32: copyPlanes<std::int32_t>(frame, false, data_); break;
    case AV_SAMPLE_FMT_S32P: copyPlanes<std::int32_t>(frame, true, data_); break;
    case AV_SAMPLE_FMT_S64: copyPlanes<std::int64_t>(frame, false, data_); break;
    case AV_SAMPLE_FMT_S64P: copyPlanes<std::int64_t>(frame, true, data_); break;
    case AV_SAMPLE_FMT_FLT: copyPlanes<float>(frame, false, data_); break;
    case AV_SAMPLE_FMT_FLTP: copyPlanes<float>(frame, true, data_); break;
    case AV_SAMPLE_FMT_DBL: copyPlanes<double>(frame, false, data_); break;
    case AV_SAMPLE_FMT_DBLP: copyPlanes<double>(frame, true, data_); break;
    default: return false;
  }
  // Only samples of floating point can be out of range or not numbers.
  const AVSampleFormat format = static_cast<AVSampleFormat>(frame.format);
  if (format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_DBL ||
      format == AV_SAMPLE_FMT_DBLP) {
    // Runs to frames_, not to the plane's size, which may include leftovers of a longer frame.
    for (std::size_t c = 0; c < data_.size(); ++c) sanitiseSamples(data_[c].data(), frames_);
  }
  return true;
}

void FramePlanes::fill(const float* const* planes, std::size_t channels, std::size_t frames) {
  resize(channels, frames);
  for (std::size_t c = 0; c < channels; ++c) {
    std::copy(planes[c], planes[c] + frames, data_[c].data());
    // Cleans the copy, so the caller's samples stay as they were.
    sanitiseSamples(data_[c].data(), frames);
  }
}

}  // namespace songlib::analysis
