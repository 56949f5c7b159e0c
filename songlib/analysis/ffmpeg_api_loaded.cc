// The decoding libraries loaded when the analysis first needs them (Linux): with
// Debian's FFmpeg they bring some 130 libraries of codecs, protocols and devices,
// whose loading would otherwise cost every songlib command some 30 ms before main.

#include <memory>
#include <vector>

#include "platform/shared_library.h"
#include "songlib/analysis/ffmpeg_api.h"

// The file names of the libraries come from the build, the major version of each
// from the headers compiled against: they must agree.
static_assert(LIBAVUTIL_VERSION_MAJOR == SONGLIB_AVUTIL_MAJOR, "libavutil headers and library differ");
static_assert(LIBSWRESAMPLE_VERSION_MAJOR == SONGLIB_SWRESAMPLE_MAJOR, "libswresample headers and library differ");
static_assert(LIBAVCODEC_VERSION_MAJOR == SONGLIB_AVCODEC_MAJOR, "libavcodec headers and library differ");
static_assert(LIBAVFORMAT_VERSION_MAJOR == SONGLIB_AVFORMAT_MAJOR, "libavformat headers and library differ");

namespace songlib::analysis {
namespace {

// The libraries are never unloaded: the libraries they brought may run handlers
// as the program ends.
struct Loaded {
  FfmpegApi api;
  std::vector<platform::SharedLibrary*> libraries;
  std::string error;  // empty when every function was found
};

// Sets function to the library's symbol name; false, with why in loaded->error, when
// the library lacks it.
template <typename Function>
bool bind(Loaded* loaded, std::size_t library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(loaded->libraries[library]->symbol(name));
  if (*function == nullptr) loaded->error = std::string(name) + " is missing from the decoding libraries";
  return *function != nullptr;
}

Loaded load() {
  Loaded loaded;
  for (const char* name : {SONGLIB_AVUTIL_LIBRARY, SONGLIB_SWRESAMPLE_LIBRARY, SONGLIB_AVCODEC_LIBRARY,
                           SONGLIB_AVFORMAT_LIBRARY}) {
    std::string error;
    std::unique_ptr<platform::SharedLibrary> library = platform::loadSharedLibrary(name, &error);
    if (!library) {
      loaded.error = error;
      return loaded;
    }
    loaded.libraries.push_back(library.release());
  }
  constexpr std::size_t avutil = 0, swresample = 1, avcodec = 2, avformat = 3;
  FfmpegApi& a = loaded.api;
  Loaded* l = &loaded;
  bool ok = bind(l, avutil, "av_frame_alloc", &a.av_frame_alloc) && bind(l, avutil, "av_frame_free", &a.av_frame_free) &&
            bind(l, avutil, "av_frame_unref", &a.av_frame_unref) && bind(l, avutil, "av_free", &a.av_free) &&
            bind(l, avutil, "av_log_set_level", &a.av_log_set_level) && bind(l, avutil, "av_malloc", &a.av_malloc) &&
            bind(l, avutil, "av_opt_set_double", &a.av_opt_set_double) &&
            bind(l, avutil, "av_opt_set_int", &a.av_opt_set_int) && bind(l, avutil, "av_strerror", &a.av_strerror) &&
            bind(l, avutil, "av_tx_init", &a.av_tx_init) && bind(l, avutil, "av_tx_uninit", &a.av_tx_uninit) &&
            bind(l, swresample, "swr_alloc_set_opts2", &a.swr_alloc_set_opts2) &&
            bind(l, swresample, "swr_convert", &a.swr_convert) && bind(l, swresample, "swr_free", &a.swr_free) &&
            bind(l, swresample, "swr_get_out_samples", &a.swr_get_out_samples) &&
            bind(l, swresample, "swr_init", &a.swr_init) && bind(l, swresample, "swr_set_matrix", &a.swr_set_matrix) &&
            bind(l, avcodec, "av_packet_alloc", &a.av_packet_alloc) &&
            bind(l, avcodec, "av_packet_free", &a.av_packet_free) &&
            bind(l, avcodec, "av_packet_unref", &a.av_packet_unref) &&
            bind(l, avcodec, "avcodec_alloc_context3", &a.avcodec_alloc_context3) &&
            bind(l, avcodec, "avcodec_free_context", &a.avcodec_free_context) &&
            bind(l, avcodec, "avcodec_open2", &a.avcodec_open2) &&
            bind(l, avcodec, "avcodec_parameters_to_context", &a.avcodec_parameters_to_context) &&
            bind(l, avcodec, "avcodec_receive_frame", &a.avcodec_receive_frame) &&
            bind(l, avcodec, "avcodec_send_packet", &a.avcodec_send_packet) &&
            bind(l, avformat, "av_find_best_stream", &a.av_find_best_stream) &&
            bind(l, avformat, "av_read_frame", &a.av_read_frame) &&
            bind(l, avformat, "avformat_close_input", &a.avformat_close_input) &&
            bind(l, avformat, "avformat_find_stream_info", &a.avformat_find_stream_info) &&
            bind(l, avformat, "avformat_open_input", &a.avformat_open_input);
  (void)ok;  // a missing function has set loaded.error
  return loaded;
}

}  // namespace

const FfmpegApi* ffmpegApi(std::string* error) {
  // Loaded once, on the first call (thread-safe), and never destroyed: the
  // libraries stay reachable to the very end, after the static objects are gone.
  static const Loaded* const loaded = new Loaded(load());
  if (!loaded->error.empty()) {
    if (error) *error = loaded->error;
    return nullptr;
  }
  return &loaded->api;
}

}  // namespace songlib::analysis
