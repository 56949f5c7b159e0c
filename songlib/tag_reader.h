#pragma once

#include <string>

#include "songlib/catalog.h"

namespace songlib {

/// Reads the tags and the duration of a music file.
class TagReader {
 public:
  virtual ~TagReader() = default;
  /// Fills tags from the file at path; an error status when the file cannot be
  /// opened or is not a music file the reader understands.
  virtual Status read(const std::string& path, SongTags* tags) = 0;
};

/// The reader for MP3, WMA, WAV, FLAC, Ogg Vorbis and M4A files. Tag texts come
/// out as UTF-8. Thread-compatible: one reader per thread.
std::unique_ptr<TagReader> createTagLibReader();

/// true when the file name ends with the extension of a music file the scanner
/// reads (.mp3, .wma, .wav, .flac, .ogg, .m4a, in any case).
bool isMusicFileName(const std::string& name);

}  // namespace songlib
