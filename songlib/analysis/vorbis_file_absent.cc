// The build that finds no libvorbisfile: no second decoder.

#include "songlib/analysis/vorbis_file.h"

namespace songlib::analysis {

struct VorbisFile::Handle {};

VorbisFile::VorbisFile() = default;
VorbisFile::~VorbisFile() = default;

std::string VorbisFile::open(const std::string&, bool* notVorbis) {
  *notVorbis = true;
  return "libvorbisfile is not built in";
}

bool VorbisFile::read(FramePlanes&, std::string* error) {
  *error = "libvorbisfile is not built in";
  return false;
}

double VorbisFile::seconds() const { return 0; }

}  // namespace songlib::analysis
