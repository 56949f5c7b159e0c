#pragma once

#include <string>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace songlib::analysis {

/// The functions of libvorbisfile that the second decoder calls: F(function) for
/// each, so that the table, the linked build and the loader name one list.
#define SONGLIB_VORBIS_FUNCTIONS(F) \
  F(ov_open_callbacks)              \
  F(ov_clear)                       \
  F(ov_info)                        \
  F(ov_read_float)                  \
  F(ov_time_total)

/// Those functions, under their own names.
struct VorbisApi {
#define SONGLIB_VORBIS_MEMBER(function) decltype(&::function) function = nullptr;
  SONGLIB_VORBIS_FUNCTIONS(SONGLIB_VORBIS_MEMBER)
#undef SONGLIB_VORBIS_MEMBER
};

/// libvorbisfile's functions; null, with why in *error, when they cannot be had.
/// Where the build links the library they are simply there; where it loads it, the
/// first call loads it, once for all threads. Any thread.
const VorbisApi* vorbisApi(std::string* error);

}  // namespace songlib::analysis
