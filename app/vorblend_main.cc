// Vorblend: the playlist generator. Reads the job file named by its argument,
// mixes around the song through the music library, writes the playlist and the
// result word. Reports every failure in a box (a modal one on a desktop,
// standard error without one).

#include <filesystem>
#include <iostream>

#include "core/command_line.h"
#include "generator/vorblend.h"
#include "generator/vorblend_options.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/utf8_program.h"
#include "shell/generator_boxes.h"
#include "songlib/catalog_location.h"
#include "songlib/catalog_library.h"
#include "songlib/program_intake.h"
#include "songlib/utf8_path.h"

namespace {

// The songlib program beside this one.
std::string songlibBesideThis() {
  const std::filesystem::path self = songlib::utf8Path(platform::utf8ExecutablePath());
  return songlib::utf8Text(self.parent_path() / SONGLIB_PROGRAM_NAME);
}

}  // namespace

int main(int argc, char** argv) {
  generator::VorblendOptions options;
  std::string error;
  if (!generator::readVorblendOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    return core::usageError(std::cerr, "Vorblend", error, generator::kVorblendUsage);
  }
  if (options.help || options.version) {
    std::cout << (options.help ? generator::kVorblendUsage : core::versionText("Vorblend"));
    return 0;
  }
  // What the library tells of a mix (shorter than asked, not kept in the
  // history, why each song is there) goes to standard error, which the watcher logs.
  songlib::CatalogLibrary library(songlib::catalogPathFor(options.catalogPath), true, [](const std::string& text) {
    std::cerr << generator::kVorblendCaption << ": " << text << "\n" << std::flush;
  });
  // And each song of the mix with why it is there, one line a song.
  library.tellReasons();
  // A song copied in moments ago, before the library followed, is taken in now.
  songlib::ProgramIntake intake(songlibBesideThis(), platform::systemProcessRunner());
  library.takeInNewSongs(intake);
  generator::GeneratorServices services{platform::systemFileSystem(), library, shell::generatorMessageBox()};
  // The watcher reads the result file, not the exit code; 1 tells someone who
  // runs the generator by hand that no result was written (a box said why).
  return generator::runVorblend(options.argumentText, services) ? 0 : 1;
}
