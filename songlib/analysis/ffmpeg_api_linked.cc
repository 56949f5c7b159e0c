// The decoding libraries linked into the program (the Windows build, whose FFmpeg
// is built as static libraries of the audio decoders alone).

#include "songlib/analysis/ffmpeg_api.h"

namespace songlib::analysis {
namespace {

FfmpegApi linked() {
  FfmpegApi api;
#define SONGLIB_FFMPEG_LINK(library, function) api.function = &::function;
  SONGLIB_FFMPEG_FUNCTIONS(SONGLIB_FFMPEG_LINK)
#undef SONGLIB_FFMPEG_LINK
  return api;
}

}  // namespace

const FfmpegApi* ffmpegApi(std::string*) {
  static const FfmpegApi api = linked();
  return &api;
}

}  // namespace songlib::analysis
