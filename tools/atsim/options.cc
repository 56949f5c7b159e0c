#include "tools/atsim/options.h"

#include <cstdlib>

namespace atsim {
namespace {

bool parsePort(const std::string& text, int* port) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

const char kUsage[] =
    "Usage: atsim --address A [--port P] [--password PW] [--share '\\\\PC\\music=/dir']...\n"
    "             [--control-port N] [--control-address A] [--name NAME] [--ready-file PATH]\n"
    "A simulated network music player: serves /apigetstatus.asp, /apimsg.asp, /apicmd.asp and\n"
    "/apiqfile.asp on A:P (default 127.0.0.1:80) and plays songs from shares mapped to local\n"
    "folders. --control-port opens the control pages /control/<command> (play?path=<UNC>,\n"
    "display, queue, state, requests, clear-requests, shares, help); the same commands are read\n"
    "from standard input, one a line. --ready-file is written with \"api=<port>\" and\n"
    "\"control=<port>\" lines once the player listens (port 0 lets the system choose).\n"
    "Ends on SIGINT, SIGTERM or the input line \"quit\".\n";

bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      options->help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = name.compare(0, 2, "--") == 0 ? "option " + name + " needs a value" : "unknown argument " + name;
      return false;
    }
    const std::string& value = args[++i];
    bool good = true;
    if (name == "--address") options->address = value;
    else if (name == "--port") good = parsePort(value, &options->port);
    else if (name == "--password") options->password = value;
    else if (name == "--share") options->shares.push_back(value);
    else if (name == "--control-port") good = parsePort(value, &options->controlPort);
    else if (name == "--control-address") options->controlAddress = value;
    else if (name == "--name") options->name = value;
    else if (name == "--ready-file") options->readyFile = value;
    else {
      *error = "unknown option " + name;
      return false;
    }
    if (!good) {
      *error = "bad port for " + name + ": " + value;
      return false;
    }
  }
  return true;
}

}  // namespace atsim
