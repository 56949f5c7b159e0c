/*
 * Turns the arguments of atsim into an Options value. parseOptions lets the shared command-line
 * parser split them against a table of known options, then copies each parsed option into its
 * field in the order given, with the two port values going through parsePort. A field whose option
 * is absent keeps its default from the struct, and a failure leaves one line of text in *error for
 * the caller to print.
 */
#include "tools/atsim/options.h"

#include <cstdlib>

#include "core/command_line.h"

namespace atsim {
namespace {

// *port is written only on success, so a refused text leaves the earlier value in place. Port 0
// passes and lets the system choose.
bool parsePort(const std::string& text, int* port) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character that is no digit: "80x" gives 80 with end at the "x" and
  // is refused. Empty text would otherwise read as port 0. A number too large for long is clamped
  // to its limit, so the range test refuses it too.
  if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

const char kUsage[] =
    "Usage: atsim --address=A [--port=P] [--password=PW] [--share='\\\\PC\\music=/dir']...\n"
    "             [--control-port=N] [--control-address=A] [--name=NAME] [--ready-file=PATH]\n"
    "             [--code-page=CHARSET]\n"
    "A simulated network music player: serves /apigetstatus.asp, /apimsg.asp, /apicmd.asp and\n"
    "/apiqfile.asp on A:P (default 127.0.0.1:80) and plays songs from shares mapped to local\n"
    "folders. --control-port opens the control pages /control/<command> (play?path=<UNC>,\n"
    "display, queue, state, requests, clear-requests, shares, help); the same commands are read\n"
    "from standard input, one a line. --ready-file is written with \"api=<port>\" and\n"
    "\"control=<port>\" lines once the player listens (port 0 lets the system choose).\n"
    "--code-page names the PC's character set (an iconv name such as WINDOWS-1252; default\n"
    "UTF-8): the player names the shares' files in it, in its status and in playlists.\n"
    "Ends on SIGINT, SIGTERM or the input line \"quit\".\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n";

bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  static const std::vector<core::OptionSpec> kSpecs = {
      {"address", 0, true},      {"port", 0, true},         {"password", 0, true},
      {"share", 0, true},        {"control-port", 0, true}, {"control-address", 0, true},
      {"name", 0, true},         {"ready-file", 0, true},   {"help", 'h', false},
      {"version", 0, false},     {"code-page", 0, true},
  };
  core::CommandLine line;
  if (!core::parseCommandLine(args, kSpecs, &line, error)) return false;
  if (!line.operands.empty()) {
    *error = "unexpected argument " + line.operands.front();
    return false;
  }
  for (const core::CommandLine::Option& option : line.options) {
    const std::string& name = option.name;
    const std::string& value = option.value;
    bool good = true;
    // A later --port replaces an earlier one, while each --share adds to the list. A new entry in
    // kSpecs needs a branch here as well, or the option is accepted without effect.
    if (name == "help") options->help = true;
    else if (name == "version") options->version = true;
    else if (name == "address") options->address = value;
    else if (name == "port") good = parsePort(value, &options->port);
    else if (name == "password") options->password = value;
    else if (name == "share") options->shares.push_back(value);
    else if (name == "control-port") good = parsePort(value, &options->controlPort);
    else if (name == "control-address") options->controlAddress = value;
    else if (name == "name") options->name = value;
    else if (name == "ready-file") options->readyFile = value;
    else if (name == "code-page") options->codePage = value;
    if (!good) {
      *error = "bad port for --" + name + ": " + value;
      return false;
    }
  }
  return true;
}

}  // namespace atsim
