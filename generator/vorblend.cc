#include "generator/vorblend.h"

#include <vector>

#include "core/message_box.h"
#include "generator/file_errors.h"
#include "generator/job_file.h"
#include "generator/result_file.h"
#include "platform/file_system.h"
#include "platform/utf8_program.h"
#include "songlib/music_library.h"

namespace generator {

const char kVorblendCaption[] = "Vorblend";

namespace {

const char kSyntaxText[] =
    "Syntax: Vorblend [config file]\r\n\r\n"
    "This program is meant to be executed by another program.\r\n"
    "It's not intended for interactive use.  See the docs for more info.";
const char kBasisText[] = "Only the 'song' basis for generating a playlist is currently supported.";
const char kSongBasis[] = "song";
const char kPlaylistHeader[] = "#M3U";
// The playlist is assembled under this suffix beside its target and renamed over
// it once complete, so that a player never reads half a playlist.
const char kPartialSuffix[] = ".part";

std::string errorLines(const Status& status) {
  return "\r\n\r\nError " + std::to_string(status.number) + ": " + status.description;
}

class GeneratorRun {
 public:
  GeneratorRun(const std::string& argumentText, GeneratorServices& services)
      : argumentText_(argumentText), services_(services) {}

  bool run();

 private:
  void showError(const std::string& text) {
    services_.boxes.show(core::MessageIcon::kError, kVorblendCaption, text);
  }
  bool readJob();
  bool openLibrary();
  Status findAndMix(songlib::FoundSong* song, std::vector<songlib::MixEntry>* entries);
  Status writePlaylist(const std::string& text);
  bool generate(std::string* word);

  const std::string& argumentText_;
  GeneratorServices& services_;
  GeneratorJob job_;
};

bool GeneratorRun::readJob() {
  Status status = readGeneratorJobFile(services_.files, argumentText_, &job_);
  if (!status.ok) showError("Error reading config file '" + argumentText_ + "':" + errorLines(status));
  return status.ok;
}

bool GeneratorRun::openLibrary() {
  Status status = services_.library.open();
  if (!status.ok) showError("An error occurred trying to open the mixer system:" + errorLines(status));
  return status.ok;
}

// Finds the job's song and, when it can be mixed, mixes around it with the
// library's own settings. The player names the song in the system's own text
// (on Windows its code page); the library's text is UTF-8.
Status GeneratorRun::findAndMix(songlib::FoundSong* song, std::vector<songlib::MixEntry>* entries) {
  Status status = services_.library.findSong(platform::utf8FromNativeText(job_.matchName), song);
  if (status.ok && song->finding == songlib::SongFinding::kFound) {
    status = services_.library.mixAround(*song, songlib::MixSettings(), entries);
  }
  return status;
}

// The playlist of the mix; *kept counts its entries. One entry a line: a path
// with a line break in it would become two broken entries, so it is left out.
// The player reads the entries in the system's own text (on Windows its code
// page): a path with a character the code page lacks could not be opened, and
// is left out too.
std::string playlistText(const std::vector<songlib::MixEntry>& entries, std::size_t* kept) {
  std::string text = std::string(kPlaylistHeader) + "\r\n";
  *kept = 0;
  for (const songlib::MixEntry& entry : entries) {
    if (entry.path.find_first_of("\r\n") != std::string::npos) continue;
    bool exact = true;
    std::string path = platform::nativeTextFromUtf8(entry.path, &exact);
    if (!exact) continue;
    text += path + "\r\n";
    ++*kept;
  }
  return text;
}

Status GeneratorRun::writePlaylist(const std::string& text) {
  std::string partial = job_.playlistPath + kPartialSuffix;
  platform::Result written = services_.files.writeFile(partial, text);
  if (written) written = services_.files.renameFile(partial, job_.playlistPath);
  if (!written) {
    services_.files.deleteFile(partial);
    return Status::failure(kErrorCannotWriteFile, written.reason);
  }
  return Status::success();
}

// The stage of generating, with the playlist written inside it. false when a box
// was shown: the run then ends.
bool GeneratorRun::generate(std::string* word) {
  if (job_.basis != kSongBasis) {
    showError(kBasisText);
    return false;
  }
  if (!openLibrary()) return false;
  songlib::FoundSong song;
  std::vector<songlib::MixEntry> entries;
  Status status = findAndMix(&song, &entries);
  if (!status.ok) {
    showError("Error generating playlist:" + errorLines(status));
    return false;
  }
  if (song.finding == songlib::SongFinding::kNotFound) {
    *word = kResultNotFound;
    return true;
  }
  std::size_t kept = 0;
  std::string text = playlistText(entries, &kept);
  // A mix without an entry a playlist can carry leaves nothing to play: not a
  // success, so that the caller never plays a playlist left from an earlier run.
  if (song.finding == songlib::SongFinding::kNotMixable || kept == 0) {
    *word = kResultNotMixable;
    return true;
  }
  status = writePlaylist(text);
  if (!status.ok) {
    showError("Error opening output file '" + job_.playlistPath + "':" + errorLines(status));
    return false;
  }
  *word = kResultSuccess;
  return true;
}

bool GeneratorRun::run() {
  if (argumentText_.empty()) {
    services_.boxes.show(core::MessageIcon::kInformation, kVorblendCaption, kSyntaxText);
    return false;
  }
  if (!readJob()) return false;
  std::string word;
  if (!generate(&word)) return false;
  platform::Result written = writeResultFile(services_.files, job_.resultPath, word);
  if (!written) {
    Status status = Status::failure(kErrorCannotWriteFile, written.reason);
    showError("Error opening result file '" + job_.resultPath + "':" + errorLines(status));
  }
  return written.ok();
}

}  // namespace

bool runVorblend(const std::string& argumentText, GeneratorServices& services) {
  return GeneratorRun(argumentText, services).run();
}

}  // namespace generator
