// libvorbisfile linked into the program (the Windows build, whose libogg and
// libvorbis are built as static libraries).

#include "songlib/analysis/vorbis_api.h"

namespace songlib::analysis {
namespace {

VorbisApi linked() {
  VorbisApi api;
#define SONGLIB_VORBIS_LINK(function) api.function = &::function;
  SONGLIB_VORBIS_FUNCTIONS(SONGLIB_VORBIS_LINK)
#undef SONGLIB_VORBIS_LINK
  return api;
}

}  // namespace

const VorbisApi* vorbisApi(std::string*) {
  static const VorbisApi api = linked();
  return &api;
}

}  // namespace songlib::analysis
