// songlib: the music library's command line: roots, scan, mixes, settings, figures.

#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/termination.h"
#include "platform/utf8_program.h"
#include "shell/headless/terminal.h"
#include "songlib/catalog_location.h"
#include "songlib/cli.h"

int main(int argc, char** argv) {
  // Names of folders and songs may hold any character: the arguments, and what the
  // program prints, are UTF-8.
  std::vector<std::string> args = platform::utf8Arguments(argc, argv);
  platform::useUtf8Console();
  bool serviceCatalog = false;
  songlib::CliEnvironment env{std::cout, std::cerr, songlib::catalogPathFor("", &serviceCatalog)};
  env.defaultIsServiceCatalog = serviceCatalog;
  env.progressBar = shell::standardErrorIsTerminal();
  env.terminalColumns = shell::standardErrorColumns;
  env.clock = &platform::systemClock();
  // The watch runs until the system asks it to end, and then stops in order. The
  // stop event is never destroyed: the thread that takes the signals may set it
  // until the process is gone.
  if (songlib::isWatchCommand(args)) {
    static platform::StopEvent* stop = platform::systemClock().createStopEvent().release();
    if (stop) platform::setOnTermination(*stop);
    env.stop = stop;
  }
  return songlib::runSonglibCommand(args, env);
}
