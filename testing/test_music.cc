/*
 * Synthesises a short WAV with sox and encodes it into the format its extension asks for.
 * Extensions listed in kFfmpegFormats go to ffmpeg; the rest go to encode(), which chooses lame,
 * flac or oggenc and refuses what it does not know. Tags travel as command line options, and an
 * empty text or a zero year adds no option. The WAV is an intermediate beside the target, removed
 * after encoding, unless a WAV was wanted.
 */
#include "testing/test_music.h"

#include <cctype>
#include <filesystem>
#include <sstream>
#include <vector>

#include "testing/audio_tools.h"

namespace testing_support {
namespace {

// The result keeps its dot and is in lower case: "Song.MP3" gives ".mp3". The comparisons below
// and the table rely on that form.
std::string extensionOf(const std::string& path) {
  std::string ext = std::filesystem::u8path(path).extension().u8string();
  // tolower() is undefined for negative values, which the bytes of a UTF-8 name can be where char
  // is signed; hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// An unknown extension returns false, just as a failed tool does.
bool encode(const std::string& wav, const std::string& path, const TestTags& t) {
  std::string ext = extensionOf(path);
  std::string year = t.year ? std::to_string(t.year) : "";
  if (ext == ".mp3") {
    std::vector<std::string> args = {"--quiet"};
    if (!t.artist.empty()) args.insert(args.end(), {"--ta", t.artist});
    if (!t.genre.empty()) args.insert(args.end(), {"--tg", t.genre});
    if (!t.album.empty()) args.insert(args.end(), {"--tl", t.album});
    if (!t.title.empty()) args.insert(args.end(), {"--tt", t.title});
    if (t.year) args.insert(args.end(), {"--ty", year});
    args.insert(args.end(), {wav, path});
    return runAudioTool("/usr/bin/lame", args);
  }
  if (ext == ".flac") {
    // Without -f flac refuses to overwrite a file that already exists.
    std::vector<std::string> args = {"--silent", "-f"};
    // flac has one option for all tags, with the field name inside the value: year 1999 becomes -T
    // DATE=1999.
    if (!t.artist.empty()) args.insert(args.end(), {"-T", "ARTIST=" + t.artist});
    if (!t.genre.empty()) args.insert(args.end(), {"-T", "GENRE=" + t.genre});
    if (!t.album.empty()) args.insert(args.end(), {"-T", "ALBUM=" + t.album});
    if (!t.title.empty()) args.insert(args.end(), {"-T", "TITLE=" + t.title});
    if (t.year) args.insert(args.end(), {"-T", "DATE=" + year});
    args.insert(args.end(), {wav, "-o", path});
    return runAudioTool("/usr/bin/flac", args);
  }
  if (ext == ".ogg") {
    std::vector<std::string> args = {"-Q"};
    if (!t.artist.empty()) args.insert(args.end(), {"-a", t.artist});
    if (!t.genre.empty()) args.insert(args.end(), {"-G", t.genre});
    if (!t.album.empty()) args.insert(args.end(), {"-l", t.album});
    if (!t.title.empty()) args.insert(args.end(), {"-t", t.title});
    if (t.year) args.insert(args.end(), {"-d", year});
    args.insert(args.end(), {wav, "-o", path});
    return runAudioTool("/usr/bin/oggenc", args);
  }
  return false;
}

// The formats made by the ffmpeg command line: the encoder for each extension, and
// what the format needs besides.
struct FfmpegFormat {
  const char* extension;
  const char* encoder;
  std::vector<std::string> options;
};

// Extensions must be in lower case with the dot, as extensionOf() returns them. libopus does not
// take the 22050 Hz of the sox source, so that entry resamples; ffmpeg writes ID3 tags into AIFF
// only when told to.
const FfmpegFormat kFfmpegFormats[] = {
    {".opus", "libopus", {"-ar", "48000"}},
    {".m4a", "aac", {}},
    {".wma", "wmav2", {}},
    {".aiff", "pcm_s16be", {"-write_id3v2", "1"}},
    {".aif", "pcm_s16be", {"-write_id3v2", "1"}},
    {".wv", "wavpack", {}},
};

// The pointer refers to the static table and stays valid; null sends the caller to encode().
const FfmpegFormat* ffmpegFormatOf(const std::string& path) {
  for (const FfmpegFormat& format : kFfmpegFormats) {
    if (extensionOf(path) == format.extension) return &format;
  }
  return nullptr;
}

bool encodeWithFfmpeg(const std::string& wav, const std::string& path, const TestTags& t, const FfmpegFormat& format,
                      const std::string& encoder) {
  // -nostdin keeps ffmpeg off the test's standard input, and -y overwrites instead of asking. What
  // follows -i and its file applies to the output, so codec, options and tags must come before the
  // final path.
  std::vector<std::string> args = {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a",
                                   encoder.empty() ? format.encoder : encoder};
  args.insert(args.end(), format.options.begin(), format.options.end());
  const std::pair<const char*, std::string> tags[] = {
      {"artist", t.artist}, {"genre", t.genre}, {"album", t.album}, {"title", t.title},
      {"date", t.year ? std::to_string(t.year) : ""}};
  for (const auto& tag : tags) {
    if (!tag.second.empty()) args.insert(args.end(), {"-metadata", std::string(tag.first) + "=" + tag.second});
  }
  args.push_back(path);
  return runAudioTool("/usr/bin/ffmpeg", args);
}

}  // namespace

bool makeMusicFile(const std::string& path, const TestTags& tags, double seconds, const std::string& sound,
                   const std::string& encoder) {
  std::error_code error;
  // The error is not examined: a bare file name has no parent to create, and if a needed folder is
  // missing, sox fails below.
  std::filesystem::create_directories(std::filesystem::u8path(path).parent_path(), error);
  bool isWav = extensionOf(path) == ".wav";
  // The suffix ends in .wav because sox takes the file type from it: "a.mp3" is made from
  // "a.mp3.source.wav".
  std::string wav = isWav ? path : path + ".source.wav";
  // sox applies format options to the file named after them, so these describe the output. With
  // 0.3 seconds and "sine 440" the effect reads "synth 0.300000 sine 440".
  std::vector<std::string> args = {"-n", "-r", "22050", "-c", "1", "-b", "16", "-e", "signed-integer", wav, "synth",
                                   std::to_string(seconds)};
  std::istringstream words(sound);
  for (std::string word; words >> word;) args.push_back(word);
  if (!runAudioTool("/usr/bin/sox", args)) return false;
  if (isWav) return true;
  const FfmpegFormat* format = ffmpegFormatOf(path);
  bool ok = format ? encodeWithFfmpeg(wav, path, tags, *format, encoder) : encode(wav, path, tags);
  // Removed whether or not the encoder succeeded, but only after it has read the file.
  std::filesystem::remove(std::filesystem::u8path(wav), error);
  return ok;
}

}  // namespace testing_support
