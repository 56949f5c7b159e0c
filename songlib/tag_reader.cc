#include "songlib/tag_reader.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

#include <set>

#include "core/ascii.h"
#include "songlib/content_hash.h"
#include "songlib/errors.h"
#include "songlib/file_block_stream.h"

namespace songlib {
namespace {

// The audio formats the scanner takes, when the linked TagLib reads them: MP3, WMA
// (ASF), WAV, FLAC, Ogg (Vorbis, Opus, FLAC, Speex), MP4 audio (AAC, ALAC), AIFF,
// WavPack, Monkey's Audio, Musepack and TTA. Video containers and tracker modules,
// which TagLib also reads, are no songs for the players.
const char* const kAudioExtensions[] = {"mp3", "wma", "asf", "wav", "flac", "ogg", "oga", "opus", "spx",
                                        "m4a", "m4b", "m4r", "mp4", "aif", "aiff", "aifc", "wv", "ape",
                                        "mpc", "tta"};

// The extensions, lower case without the dot, of the audio formats TagLib reads.
const std::set<std::string>& musicExtensions() {
  static const std::set<std::string> extensions = [] {
    std::set<std::string> known;
    for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions()) {
      known.insert(core::asciiLowered(extension.to8Bit(true)));
    }
    std::set<std::string> taken;
    for (const char* extension : kAudioExtensions) {
      if (known.count(extension)) taken.insert(extension);
    }
    return taken;
  }();
  return extensions;
}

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

  Status read(const std::string& path, SongTags* tags, std::uint64_t* contentHash) override {
    *tags = SongTags();
    // Each reading thread keeps its blocks' memory from file to file.
    thread_local FileBlocks blocks;
    // Opened only to read: TagLib would open it to write where it may, and the
    // close of such a file reads as a change to whoever follows the folder.
    FileBlockStream stream(path, &blocks);
    if (!stream.isOpen()) return Status::failure(kErrorUnreadableFile, "cannot be read: " + stream.openResult().reason);
    TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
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
    return hashContent(stream, contentHash);
  }

 private:
  // The content hash of the open file: its samples cost a few reads more.
  static Status hashContent(TagLib::IOStream& stream, std::uint64_t* contentHash) {
    const std::int64_t size = stream.length();
    std::string samples;
    for (const SamplePlace& place : contentSamplePlaces(size)) {
      stream.seek(static_cast<long>(place.offset));
      const TagLib::ByteVector bytes = stream.readBlock(static_cast<unsigned long>(place.length));
      if (static_cast<std::int64_t>(bytes.size()) != place.length) {
        return Status::failure(kErrorUnreadableFile, "cannot be read: a read of the file failed");
      }
      samples.append(bytes.data(), bytes.size());
    }
    *contentHash = hashSamples(size, samples);
    return Status::success();
  }
};

}  // namespace

std::unique_ptr<TagReader> createTagLibReader() { return std::make_unique<TagLibReader>(); }

bool isMusicFileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return musicExtensions().count(core::asciiLowered(name.substr(dot + 1))) > 0;
}

std::vector<std::string> musicFileExtensions() {
  return {musicExtensions().begin(), musicExtensions().end()};
}

}  // namespace songlib
