#include "testing/test_music.h"

#include <cctype>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/process.h"

namespace testing_support {
namespace {

bool runTool(const std::string& program, const std::vector<std::string>& args) {
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait({program, args});
  return result.started() && result.exitCode == 0;
}

std::string extensionOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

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
    return runTool("/usr/bin/lame", args);
  }
  if (ext == ".flac") {
    std::vector<std::string> args = {"--silent", "-f"};
    if (!t.artist.empty()) args.insert(args.end(), {"-T", "ARTIST=" + t.artist});
    if (!t.genre.empty()) args.insert(args.end(), {"-T", "GENRE=" + t.genre});
    if (!t.album.empty()) args.insert(args.end(), {"-T", "ALBUM=" + t.album});
    if (!t.title.empty()) args.insert(args.end(), {"-T", "TITLE=" + t.title});
    if (t.year) args.insert(args.end(), {"-T", "DATE=" + year});
    args.insert(args.end(), {wav, "-o", path});
    return runTool("/usr/bin/flac", args);
  }
  if (ext == ".ogg") {
    std::vector<std::string> args = {"-Q"};
    if (!t.artist.empty()) args.insert(args.end(), {"-a", t.artist});
    if (!t.genre.empty()) args.insert(args.end(), {"-G", t.genre});
    if (!t.album.empty()) args.insert(args.end(), {"-l", t.album});
    if (!t.title.empty()) args.insert(args.end(), {"-t", t.title});
    if (t.year) args.insert(args.end(), {"-d", year});
    args.insert(args.end(), {wav, "-o", path});
    return runTool("/usr/bin/oggenc", args);
  }
  return false;
}

}  // namespace

bool makeMusicFile(const std::string& path, const TestTags& tags, double seconds, const std::string& sound) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  bool isWav = extensionOf(path) == ".wav";
  std::string wav = isWav ? path : path + ".source.wav";
  std::vector<std::string> args = {"-n", "-r", "22050", "-c", "1", "-b", "16", "-e", "signed-integer", wav, "synth",
                                   std::to_string(seconds)};
  std::istringstream words(sound);
  for (std::string word; words >> word;) args.push_back(word);
  if (!runTool("/usr/bin/sox", args)) return false;
  if (isWav) return true;
  bool ok = encode(wav, path, tags);
  std::filesystem::remove(wav, error);
  return ok;
}

}  // namespace testing_support
