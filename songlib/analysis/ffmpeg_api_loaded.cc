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
  // The libraries in the order loaded, under the names the list of functions uses.
  enum : std::size_t { avutil, swresample, avcodec, avformat };
#define SONGLIB_FFMPEG_BIND(library, function) \
  if (!bind(&loaded, library, #function, &loaded.api.function)) return loaded;
  SONGLIB_FFMPEG_FUNCTIONS(SONGLIB_FFMPEG_BIND)
#undef SONGLIB_FFMPEG_BIND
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
