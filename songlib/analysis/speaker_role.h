#pragma once

namespace songlib::analysis {

/// What a channel of a file is for, as far as measuring it goes: a front channel
/// (left, right, centre, or the one channel of a mono file), a surround channel
/// (side or back), or the low-frequency effects channel.
enum class SpeakerRole { front, surround, lowFrequency };

}  // namespace songlib::analysis
