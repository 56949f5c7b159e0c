#pragma once

#include <string>

namespace testing_support::ogg_pages {

// Ogg Vorbis files that the first decoder (FFmpeg) refuses, made from one that
// oggenc wrote: what the second decoder is there for.

/// The Ogg Vorbis stream ogg (the bytes of a file) with its three headers given
/// again on a page of their own before the first page of audio, as some encoders
/// wrote them: FFmpeg refuses such a stream ("Invalid data found when processing
/// input"), libvorbisfile plays it.
std::string withRepeatedHeaders(const std::string& ogg);

/// The pages of ogg that hold no audio (granule position 0): a stream both
/// decoders refuse, FFmpeg for its data and libvorbisfile for having no audio.
std::string headersOnly(const std::string& ogg);

}  // namespace testing_support::ogg_pages
