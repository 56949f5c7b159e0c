#include "generator/vorblend.h"

#include <cstdint>
#include <memory>

#include "core/message_box.h"
#include "generator/file_errors.h"
#include "generator/job_file.h"
#include "generator/mixer_system.h"
#include "generator/result_file.h"
#include "generator/song_search.h"
#include "platform/file_system.h"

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
  bool openMixerSystem();
  void releaseMixerSystem();
  Status collectPlaylist(std::string* text, std::size_t* kept);
  Status writePlaylist(const std::string& text);
  bool generate(std::string* word);

  const std::string& argumentText_;
  GeneratorServices& services_;
  GeneratorJob job_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<SongLibrary> library_;
};

bool GeneratorRun::readJob() {
  Status status = readGeneratorJobFile(services_.files, argumentText_, &job_);
  if (!status.ok) showError("Error reading config file '" + argumentText_ + "':" + errorLines(status));
  return status.ok;
}

bool GeneratorRun::openMixerSystem() {
  Status status = services_.mixers.createMixer(&mixer_);
  if (status.ok) status = services_.mixers.createSongLibrary(&library_);
  if (status.ok) status = mixer_->setOpenOption(-1);
  if (status.ok) status = mixer_->open();
  if (status.ok) status = library_->open();
  if (!status.ok) showError("An error occurred trying to open the mixer system:" + errorLines(status));
  return status.ok;
}

void GeneratorRun::releaseMixerSystem() {
  mixer_.reset();
  library_.reset();
}

Status GeneratorRun::collectPlaylist(std::string* text, std::size_t* kept) {
  std::vector<std::string> entries;
  Status status = readMixEntries(*mixer_, &entries);
  *text = std::string(kPlaylistHeader) + "\r\n";
  *kept = 0;
  for (const std::string& entry : entries) {
    // One entry a line: a path with a line break in it would become two broken
    // entries, so it is left out.
    if (entry.find_first_of("\r\n") != std::string::npos) continue;
    *text += entry + "\r\n";
    ++*kept;
  }
  return status;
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
  if (!openMixerSystem()) return false;
  SongSearch walk;
  std::int32_t count = 0;
  Status status = library_->findByMatchName(*mixer_, job_.matchName, &walk);
  if (status.ok && walk.found && walk.mixable) status = mixSelectedSong(*mixer_, &count);
  if (!status.ok) {
    showError("Error generating playlist:" + errorLines(status));
    return false;
  }
  if (!walk.found) {
    *word = kResultNotFound;
    return true;
  }
  // A mix without entries leaves no playlist to play: not a success, so that the
  // caller never plays a playlist left from an earlier run.
  if (!walk.mixable || count <= 0) {
    *word = kResultNotMixable;
    return true;
  }
  std::string text;
  std::size_t kept = 0;
  status = collectPlaylist(&text, &kept);
  if (status.ok && kept == 0) {
    *word = kResultNotMixable;  // no entry a playlist can carry: nothing to play
    return true;
  }
  if (status.ok) status = writePlaylist(text);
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
  if (!generate(&word)) {
    releaseMixerSystem();
    return false;
  }
  platform::Result written = writeResultFile(services_.files, job_.resultPath, word);
  if (!written) {
    Status status = Status::failure(kErrorCannotWriteFile, written.reason);
    showError("Error opening result file '" + job_.resultPath + "':" + errorLines(status));
  }
  releaseMixerSystem();
  return written.ok();
}

}  // namespace

bool runVorblend(const std::string& argumentText, GeneratorServices& services) {
  return GeneratorRun(argumentText, services).run();
}

}  // namespace generator
