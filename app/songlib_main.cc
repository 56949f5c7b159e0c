// songlib: the music library's command line: roots, scan, mixes, settings, figures.

#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/headless/terminal.h"
#include "songlib/catalog_location.h"
#include "songlib/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  songlib::CliEnvironment env{std::cout, std::cerr, songlib::catalogPathFor(""),
                              shell::standardErrorIsTerminal(), &platform::systemClock()};
  return songlib::runSonglibCommand(args, env);
}
