// The second decoder over libvorbisfile's functions (vorbis_api.h), linked or
// loaded as the build chose. The file is read through a std::filebuf opened by its
// UTF-8 name, so that every name opens on every system (Windows' fopen reads names
// in the ANSI code page).

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "songlib/analysis/vorbis_api.h"
#include "songlib/analysis/vorbis_file.h"

namespace songlib::analysis {
namespace {

// libvorbisfile's reads, seeks and tells of the file, over the filebuf it was given.
std::size_t readFile(void* into, std::size_t size, std::size_t count, void* source) {
  if (size == 0) return 0;
  auto* file = static_cast<std::filebuf*>(source);
  const std::streamsize got = file->sgetn(static_cast<char*>(into), static_cast<std::streamsize>(size * count));
  return static_cast<std::size_t>(got) / size;
}

int seekFile(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<std::filebuf*>(source);
  const std::ios_base::seekdir from = whence == SEEK_SET   ? std::ios_base::beg
                                      : whence == SEEK_CUR ? std::ios_base::cur
                                                           : std::ios_base::end;
  return file->pubseekoff(offset, from, std::ios_base::in) == std::streampos(-1) ? -1 : 0;
}

long tellFile(void* source) {
  const std::streamoff at = static_cast<std::filebuf*>(source)->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  return at < 0 || at > LONG_MAX ? -1 : static_cast<long>(at);
}

// The filebuf stays the handle's: libvorbisfile never closes it.
const ov_callbacks kFileCallbacks = {readFile, seekFile, nullptr, tellFile};

std::string reason(int code) {
  switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not Ogg Vorbis";
    case OV_EVERSION: return "Vorbis version not supported";
    case OV_EBADHEADER: return "damaged Vorbis headers";
    case OV_EBADLINK: return "damaged Ogg stream";
    default: return "error " + std::to_string(code);
  }
}

/// For each plane of FFmpeg's default order, the Vorbis channel it holds (Vorbis
/// puts the centre second and the LFE last); up to 8 channels, beyond them in turn.
int vorbisChannel(int channels, int plane) {
  static const int kOrder[8][8] = {{0},
                                   {0, 1},
                                   {0, 2, 1},
                                   {0, 1, 2, 3},
                                   {0, 2, 1, 3, 4},
                                   {0, 2, 1, 5, 3, 4},
                                   {0, 2, 1, 6, 5, 3, 4},
                                   {0, 2, 1, 7, 5, 6, 3, 4}};
  return channels >= 1 && channels <= 8 ? kOrder[channels - 1][plane] : plane;
}

}  // namespace

struct VorbisFile::Handle {
  const VorbisApi* api = nullptr;
  std::filebuf source;
  OggVorbis_File file{};
  bool open = false;
  std::vector<const float*> ordered;
};

VorbisFile::VorbisFile() : handle_(std::make_unique<Handle>()) {}

VorbisFile::~VorbisFile() {
  if (handle_->open) handle_->api->ov_clear(&handle_->file);
}

std::string VorbisFile::open(const std::string& path, bool* notVorbis) {
  std::string error;
  handle_->api = vorbisApi(&error);
  *notVorbis = handle_->api == nullptr;
  if (handle_->api == nullptr) return error;
  if (handle_->source.open(std::filesystem::u8path(path), std::ios_base::in | std::ios_base::binary) == nullptr) {
    return "cannot open the file";
  }
  const int code = handle_->api->ov_open_callbacks(&handle_->source, &handle_->file, nullptr, 0, kFileCallbacks);
  *notVorbis = code == OV_ENOTVORBIS;
  if (code != 0) return reason(code);
  handle_->open = true;
  const vorbis_info* info = handle_->api->ov_info(&handle_->file, -1);
  rate_ = info ? static_cast<int>(info->rate) : 0;
  channels_ = info ? info->channels : 0;
  return {};
}

bool VorbisFile::read(FramePlanes& planes, std::string* error) {
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long frames = handle_->api->ov_read_float(&handle_->file, &pcm, 4096, &link);
    if (frames == OV_HOLE) continue;  // a gap in the data, which players skip too
    if (frames < 0) {
      *error = reason(static_cast<int>(frames));
      return false;
    }
    if (frames == 0) return false;
    const vorbis_info* info = handle_->api->ov_info(&handle_->file, link);
    if (info == nullptr || info->channels < 1 || info->rate <= 0) {
      *error = "stream without channels";
      return false;
    }
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
    handle_->ordered.resize(static_cast<std::size_t>(channels_));
    for (int c = 0; c < channels_; ++c) handle_->ordered[c] = pcm[vorbisChannel(channels_, c)];
    planes.fill(handle_->ordered.data(), handle_->ordered.size(), static_cast<std::size_t>(frames));
    return true;
  }
}

double VorbisFile::seconds() const {
  if (!handle_->open) return 0;
  const double total = handle_->api->ov_time_total(&handle_->file, -1);
  return total > 0 ? total : 0;
}

}  // namespace songlib::analysis
