// Vorblend: the playlist generator. Reads the job file named by its argument,
// mixes around the song through the song library beside it, writes the playlist
// and the result word. Reports every failure as a box (standard error here).

#include <iostream>

#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "shell/headless/stream_message_box.h"
#include "songlib/catalog.h"
#include "songlib/songlib_mixer_system.h"

int main(int argc, char** argv) {
  songlib::SonglibMixerSystem mixers(songlib::defaultCatalogPath());
  shell::StreamMessageBox boxes(std::cerr);
  generator::GeneratorServices services{platform::systemFileSystem(), mixers, boxes};
  generator::runVorblend(generator::argumentTextFromArgs(argc, argv), services);
  // The exit code carries nothing: the caller reads the result file.
  return 0;
}
