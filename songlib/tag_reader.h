#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "songlib/catalog.h"

namespace songlib {

/// Reads the tags and the duration of a music file.
class TagReader {
 public:
  virtual ~TagReader() = default;
  /// Fills tags from the file at path, and contentHash with the file's content
  /// hash (content_hash.h); an error status when the file cannot be opened or
  /// is not a music file the reader understands. Called from several threads at
  /// once, each time for another file.
  virtual Status read(const std::string& path, SongTags* tags, std::uint64_t* contentHash) = 0;
};

/// The reader for every format of musicFileExtensions(). Tag texts come out as
/// UTF-8. A file that cannot be opened says why in the system's words. Its read()
/// may run on several threads at once.
std::unique_ptr<TagReader> createTagLibReader();

/// The extensions (lower case, without the dot) of the music files the scanner reads:
/// the audio formats among those the linked TagLib reads (mp3, wma, wav, flac, ogg,
/// opus, m4a, aiff, wv, ... ; no video containers, no tracker modules).
std::vector<std::string> musicFileExtensions();

/// true when the file name ends with a dot and one of musicFileExtensions(), in any
/// case.
bool isMusicFileName(const std::string& name);

}  // namespace songlib
