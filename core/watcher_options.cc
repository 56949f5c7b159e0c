/*
 * Turns the watcher's argument list into a WatcherOptions and holds the text for --help. The
 * parsing is left to parseCommandLine, which works from a table of the accepted options; the
 * result is then copied field by field into the caller's struct. Both failure paths return before
 * that copy, so *options then keeps what it held. Asking for help or the version is only recorded
 * here, and acting on it is left to the caller.
 */
#include "core/watcher_options.h"

#include "core/command_line.h"

namespace core {

const char kWatcherUsage[] =
    "Usage: sentrel [OPTION]...\n"
    "The resident watcher of the instant-mix service: notices when a player opens its\n"
    "trigger playlist below BaseMonitorDir, talks to the player over HTTP and runs the\n"
    "playlist generator (Vorblend, beside the program). Runs until SIGINT or SIGTERM;\n"
    "SIGHUP reads the settings again and scans BaseMonitorDir afresh.\n"
    "\n"
    "  -c, --config=FILE      read the settings from FILE, which must be readable\n"
    "                         (default: sentrel.cfg beside the program)\n"
    "  -s, --state-dir=DIR    keep the lock, job and result files and the log in DIR\n"
    "                         (default: the program's folder)\n"
    "      --log-file=FILE    write the log to FILE (default: sentrel.log in the state\n"
    "                         folder); the last run's log is kept as FILE.1\n"
    "  -f, --foreground       also write every log line to standard error when it is\n"
    "                         a terminal\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "The program installed in /usr/bin by the package reads /etc/sentrel/sentrel.cfg\n"
    "and keeps its files in /var/lib/sentrel and its log in /var/log/sentrel unless\n"
    "told otherwise. Under systemd (JOURNAL_STREAM set) every log line also goes to\n"
    "the journal. One watcher runs per state folder and per BaseMonitorDir, whoever\n"
    "runs it: a second one ends with exit code 1 and names the first.\n";

bool readWatcherOptions(const std::vector<std::string>& args, WatcherOptions* options, std::string* error) {
  // Each entry holds the long name, the short letter (0 for none) and whether a value follows. A
  // new option also needs its line in kWatcherUsage and its copy below, as only the spelling of
  // the name ties the three together.
  static const std::vector<OptionSpec> kSpecs = {
      {"config", 'c', true},     {"state-dir", 's', true}, {"log-file", 0, true},
      {"foreground", 'f', false}, {"help", 'h', false},     {"version", 0, false},
  };
  CommandLine line;
  if (!parseCommandLine(args, kSpecs, &line, error)) return false;
  // The watcher takes no operands; the first one is named, so "sentrel foo" gives "unexpected
  // argument foo".
  if (!line.operands.empty()) {
    *error = "unexpected argument " + line.operands.front();
    return false;
  }
  // All six fields are overwritten, so a value the caller set beforehand does not survive a
  // successful call.
  options->configPath = line.value("config");
  options->stateDir = line.value("state-dir");
  options->logFilePath = line.value("log-file");
  options->foreground = line.has("foreground");
  options->help = line.has("help");
  options->version = line.has("version");
  return true;
}

}  // namespace core
