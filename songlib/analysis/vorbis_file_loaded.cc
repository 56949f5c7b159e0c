// libvorbisfile, loaded when a file first needs it (Linux), as the FFmpeg libraries
// are (ffmpeg_api_loaded.cc).

#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/shared_library.h"
#include "songlib/analysis/vorbis_file.h"

namespace songlib::analysis {
namespace {

struct VorbisApi {
  int (*ov_fopen)(const char* path, OggVorbis_File* file) = nullptr;
  int (*ov_clear)(OggVorbis_File* file) = nullptr;
  vorbis_info* (*ov_info)(OggVorbis_File* file, int link) = nullptr;
  long (*ov_read_float)(OggVorbis_File* file, float*** pcm, int samples, int* link) = nullptr;
  double (*ov_time_total)(OggVorbis_File* file, int link) = nullptr;
  std::string error;  // empty when every function was found
  // Kept loaded to the end, as the FFmpeg libraries are, and reachable from here
  // so that a leak check does not take it for lost.
  const platform::SharedLibrary* library = nullptr;
};

template <typename Function>
bool bind(const platform::SharedLibrary& library, const char* name, Function* function, std::string* error) {
  *function = reinterpret_cast<Function>(library.symbol(name));
  if (*function == nullptr) *error = std::string(name) + " is missing from " + SONGLIB_VORBISFILE_LIBRARY;
  return *function != nullptr;
}

VorbisApi load() {
  VorbisApi api;
  std::unique_ptr<platform::SharedLibrary> library = platform::loadSharedLibrary(SONGLIB_VORBISFILE_LIBRARY, &api.error);
  if (!library) return api;
  if (bind(*library, "ov_fopen", &api.ov_fopen, &api.error) && bind(*library, "ov_clear", &api.ov_clear, &api.error) &&
      bind(*library, "ov_info", &api.ov_info, &api.error) &&
      bind(*library, "ov_read_float", &api.ov_read_float, &api.error) &&
      bind(*library, "ov_time_total", &api.ov_time_total, &api.error)) {
    api.library = library.release();
  }
  return api;
}

/// Loaded once, on the first call (thread-safe); null, with why, when it cannot be.
const VorbisApi* vorbisApi(std::string* error) {
  static const VorbisApi* const api = new VorbisApi(load());
  if (!api->error.empty()) {
    *error = api->error;
    return nullptr;
  }
  return api;
}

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
  const int code = handle_->api->ov_fopen(path.c_str(), &handle_->file);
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
