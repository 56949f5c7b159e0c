#pragma once

#include <memory>
#include <string>

#include "songlib/analysis/frame_planes.h"

namespace songlib::analysis {

/// An Ogg Vorbis file decoded by libvorbisfile: the second decoder, for the files
/// FFmpeg refuses (streams that repeat their headers, for one). Where the library
/// is not built in or cannot be loaded, every open fails and says so. Not
/// thread-safe: one object per file.
class VorbisFile {
 public:
  VorbisFile();
  ~VorbisFile();
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;

  /// Opens the file at path; "" when it is Ogg Vorbis and its headers were read,
  /// else why not. *notVorbis tells a file that is no Ogg Vorbis at all (or one
  /// the decoder is missing for), for which the reason is the first decoder's alone.
  std::string open(const std::string& path, bool* notVorbis);

  /// Decodes the next frames into planes, one per channel in FFmpeg's order of the
  /// default layout for that many channels (Vorbis orders 5.1 FL C FR RL RR LFE);
  /// returns false at the end or with *error set. The rate and the channels may
  /// change from one read to the next (chained streams).
  bool read(FramePlanes& planes, std::string* error);

  /// The rate and the channels of the frames last read.
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }

  /// The length of the whole file in seconds, 0 when unknown.
  double seconds() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  int rate_ = 0;
  int channels_ = 0;
};

}  // namespace songlib::analysis
