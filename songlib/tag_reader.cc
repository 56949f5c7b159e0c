#include "songlib/tag_reader.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

#include "core/ascii.h"
#include "songlib/errors.h"

namespace songlib {
namespace {

const char* const kMusicExtensions[] = {".mp3", ".wma", ".wav", ".flac", ".ogg", ".m4a"};

// TagLib reports damaged files on standard error; the scanner reports them itself.
class QuietDebugListener : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

std::string utf8(const TagLib::String& text) { return text.to8Bit(true); }

class TagLibReader : public TagReader {
 public:
  TagLibReader() {
    static QuietDebugListener listener;
    TagLib::setDebugListener(&listener);
  }

  Status read(const std::string& path, SongTags* tags) override {
    *tags = SongTags();
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
    // A file without a single audio frame still opens; it has no sample rate.
    if (file.isNull() || file.audioProperties() == nullptr || file.audioProperties()->sampleRate() <= 0) {
      return Status::failure(kErrorUnreadableFile, "not a readable music file");
    }
    if (const TagLib::Tag* tag = file.tag()) {
      tags->title = utf8(tag->title());
      tags->artist = utf8(tag->artist());
      tags->album = utf8(tag->album());
      tags->genre = utf8(tag->genre());
      tags->year = static_cast<int>(tag->year());
      tags->track = static_cast<int>(tag->track());
    }
    tags->durationMs = file.audioProperties()->lengthInMilliseconds();
    return Status::success();
  }
};

}  // namespace

std::unique_ptr<TagReader> createTagLibReader() { return std::make_unique<TagLibReader>(); }

bool isMusicFileName(const std::string& name) {
  std::string lower = core::asciiLowered(name);
  for (const char* extension : kMusicExtensions) {
    std::string ext(extension);
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

}  // namespace songlib
