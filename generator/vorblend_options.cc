/*
 * Builds VorblendOptions from the argument list. readVorblendOptions lets the core parser take the
 * options off the front, then argumentTextOf puts the remaining operands back together as one job
 * path. A missing path is not an error here: it comes out as empty text.
 */
#include "generator/vorblend_options.h"

#include "core/command_line.h"

namespace generator {

const char kVorblendUsage[] =
    "Usage: Vorblend [--db=FILE] JOB-FILE\n"
    "The playlist generator of the instant-mix service. The watcher sentrel runs it\n"
    "with the job file it wrote: four lines, each ended by CR LF, with the basis\n"
    "\"song\", the end of the song's path below the player's share, where to write\n"
    "the playlist and where to write the result word. Vorblend finds the song in\n"
    "the songlib catalog, mixes around it, writes the M3U playlist and the word\n"
    "success, not mixable or not found. Problems go to standard error, and then no\n"
    "result is written and the exit code is 1.\n"
    "\n"
    "      --db=FILE   the songlib catalog (default: SONGLIB_DB, else songlib.db\n"
    "                  beside the program, else /var/lib/sentrel/songlib.db)\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n";

bool readVorblendOptions(const std::vector<std::string>& args, VorblendOptions* options, std::string* error) {
  static const std::vector<core::OptionSpec> kSpecs = {{"db", 0, true}, {"help", 'h', false}, {"version", 0, false}};
  core::CommandLine line;
  // A job path split at its blanks may have a part that begins with '-'.
  if (!core::parseCommandLine(args, kSpecs, &line, error, core::OptionOrder::kBeforeOperands)) return false;
  // Assigned only after the parse succeeded, so a failure leaves *options as the caller had it.
  options->catalogPath = line.value("db");
  options->help = line.has("help");
  options->version = line.has("version");
  options->argumentText = argumentTextOf(line.operands);
  return true;
}

std::string argumentTextOf(const std::vector<std::string>& operands) {
  std::string text;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    // One blank per gap: a run of blanks swallowed in splitting is not restored.
    if (i > 0) text += ' ';
    text += operands[i];
  }
  // The size test spares a lone quote, which is front and back at once. Only the outer pair goes,
  // so ""x"" becomes "x".
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace generator
