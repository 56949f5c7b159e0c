// libvorbisfile, loaded when a file first needs it (Linux), as the FFmpeg libraries
// are (ffmpeg_api_loaded.cc).

#include <memory>

#include "platform/shared_library.h"
#include "songlib/analysis/vorbis_api.h"

namespace songlib::analysis {
namespace {

struct Loaded {
  VorbisApi api;
  std::string error;  // empty when every function was found
  // Kept loaded to the end, as the FFmpeg libraries are, and reachable from here
  // so that a leak check does not take it for lost.
  const platform::SharedLibrary* library = nullptr;
};

// Sets function to the library's symbol name; false, with why in *error, when the
// library lacks it.
template <typename Function>
bool bind(const platform::SharedLibrary& library, const char* name, Function* function, std::string* error) {
  *function = reinterpret_cast<Function>(library.symbol(name));
  if (*function == nullptr) *error = std::string(name) + " is missing from " + SONGLIB_VORBISFILE_LIBRARY;
  return *function != nullptr;
}

Loaded load() {
  Loaded loaded;
  std::unique_ptr<platform::SharedLibrary> library =
      platform::loadSharedLibrary(SONGLIB_VORBISFILE_LIBRARY, &loaded.error);
  if (!library) return loaded;
  bool found = true;
#define SONGLIB_VORBIS_BIND(function) found = found && bind(*library, #function, &loaded.api.function, &loaded.error);
  SONGLIB_VORBIS_FUNCTIONS(SONGLIB_VORBIS_BIND)
#undef SONGLIB_VORBIS_BIND
  if (found) loaded.library = library.release();
  return loaded;
}

}  // namespace

const VorbisApi* vorbisApi(std::string* error) {
  static const Loaded* const loaded = new Loaded(load());
  if (!loaded->error.empty()) {
    *error = loaded->error;
    return nullptr;
  }
  return &loaded->api;
}

}  // namespace songlib::analysis
