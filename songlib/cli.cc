/*
 * Runs the songlib command line. A table describes each command with its help and options;
 * runSonglibCommand first finds which command is named, because the meaning of short options
 * depends on it, then parses the whole line, answers help and version, refuses options of other
 * commands and hands the rest to Cli. Cli carries out one command: it checks the arguments, opens
 * the catalog to read or to write as needed, and prints results to env.out and everything else to
 * env.err. Its methods return the exit code, 0 for success, 1 for failure and 2-style usage codes
 * from core for a wrong command line.
 */
#include "songlib/cli.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>

#include "core/command_line.h"
#include "songlib/analysis_lines.h"
#include "songlib/catalog.h"
#include "songlib/catalog_json.h"
#include "songlib/catalog_library.h"
#include "songlib/catalog_location.h"
#include "songlib/errors.h"
#include "platform/clock.h"
#include "platform/priority.h"
#include "songlib/library_analysis.h"
#include "songlib/progress_line.h"
#include "songlib/scanner.h"
#include "songlib/song_format.h"
#include "songlib/song_listing.h"
#include "songlib/song_query.h"
#include "songlib/utf8_path.h"
#include "songlib/watch_command.h"
#include "songlib/watch_settings.h"

namespace songlib {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = core::kExitUsage;
// Upper bound for --jobs, shared by scan and analyse through jobsOption.
constexpr int kMaxJobs = 256;

// One row of the command table. synopsis is printed after "songlib ", and help follows it as it
// stands, so it must bring its own line ends.
struct Command {
  const char* name;
  const char* synopsis;
  const char* help;
  /// Its own options, beside --db and --help; a short letter means that option
  /// with this command only (-j is --jobs of analyse, --json of list).
  std::vector<core::OptionSpec> options;
};

// Name, short letter and whether a value follows. These two are shared by several commands; the
// letter 0 elsewhere means an option has no short form.
const core::OptionSpec kJson = {"json", 'j', false};
const core::OptionSpec kFormat = {"format", 'f', true};

// Lookup, usage text and option parsing all read this table. A new command needs a row here and a
// branch in Cli::run; without the branch it would only print its usage. The row for help exists
// for the listing, as runSonglibCommand answers that word before a Cli is made.
const Command kCommands[] = {
    {"root", "root add FOLDER PREFIX | root list [--json] | root remove FOLDER-OR-PREFIX",
     "Manages the music folders of the library. Each folder is paired with the UNC\n"
     "prefix under which the players reach it, such as \\\\PC\\music; a song's entry\n"
     "path (what players and playlists use) is that prefix and the song's path below\n"
     "the folder, with backslashes. Removing a root removes its songs. root list\n"
     "--json prints a JSON array of objects with the fields folder, prefix and\n"
     "songs.\n"
     "  songlib root add /srv/music '\\\\PC\\music'\n",
     {kJson}},
    {"scan", "scan [--jobs N] [--analyse] [PLACE...]",
     "Walks the roots and brings the library up to date: reads the tags and the\n"
     "duration of new and changed files (MP3, WMA, WAV, FLAC, Ogg, Opus, M4A, AIFF,\n"
     "WavPack, Monkey's Audio, Musepack, TTA), on up to 8 threads (or N), removes\n"
     "songs whose files are gone, and knows a file moved or renamed below the roots\n"
     "as the song it was (its analysis is kept). Unreadable files are reported and\n"
     "skipped. Given PLACEs (files or folders below the roots), only those are\n"
     "scanned. --analyse then analyses the songs scanned, as analyse does.\n",
     {{"jobs", 'j', true}, {"analyse", 0, false}}},
    {"analyse", "analyse [--jobs N] [--priority=idle] [--for-watch]",
     "Listens to the songs: decodes each one and stores its sound as a feature\n"
     "vector, on all cores (or N worker threads). Only songs that are new, changed\n"
     "since their analysis, or analysed by an older songlib are analysed; each\n"
     "result is stored as it comes, so an interrupted run can simply be run again.\n"
     "Songs that cannot be decoded, are silent or last under 10 s are reported and\n"
     "kept as failed; files that cannot be read now (permission, lock, gone) are\n"
     "reported and tried again at the next run. Analysed songs are mixed by their\n"
     "sound. --priority=idle runs it at the system's idle priority.\n"
     "--for-watch is how songlib watch runs it, in a process of its own: it prints\n"
     "no figures but writes to standard error a line after each song (done D of T),\n"
     "each failure, and at the end one summary line; it leaves the library\n"
     "statistics to the watch (computing them only when there are none yet), and\n"
     "it starts no further song once standard error is gone (the watch ended).\n",
     {{"jobs", 'j', true}, {"priority", 0, true}, {"for-watch", 0, false}}},
    {"mix", "mix [--record] PATH-OR-SUFFIX",
     "Prints the playlist the generator would write for a song, given as a file\n"
     "below a root, as its entry path, or as the end of its entry path\n"
     "(Rock\\Song.mp3, or Rock/Song.mp3). The first song whose entry path ends with\n"
     "it, ignoring case, is the seed. Comment lines tell the spacing of artists and\n"
     "albums the mix keeps, what stopped it when it is shorter than asked, and before\n"
     "each entry why it was chosen. --record adds the mix to the history of recent\n"
     "mixes, as the generator does; without it the mix is only shown.\n",
     {{"record", 0, false}}},
    {"watch", "watch [--log FILE] [--priority=normal]",
     "Follows the roots and keeps the library up to date without a command: scans\n"
     "every root at start, then reads each new, changed, moved or deleted file once\n"
     "its folder has been quiet for watch.quiet seconds (a copy in progress is read\n"
     "when it is done), and analyses the new songs on watch.jobs workers. A moved\n"
     "or renamed file keeps its analysis. Roots whose changes cannot be followed\n"
     "(network file systems, too many folders for the system's watches) are\n"
     "scanned every watch.rescan minutes instead, as the log says. Runs at idle\n"
     "priority (--priority=normal: at the usual one) until it is stopped; what it\n"
     "stored stays, and the next start finishes the rest. The log goes to standard\n"
     "output, or with --log to FILE, each line with its time. songlib status tells\n"
     "what it does.\n",
     {{"log", 0, true}, {"priority", 0, true}}},
    {"status", "status [--json]",
     "Tells whether a watch follows the library and what it is doing (changed\n"
     "files waiting for their quiet time, songs to analyse, the rate and the time\n"
     "left, songs analysed and failed since it started, roots it only scans from\n"
     "time to time), and the library's songs, those waiting for analysis and when\n"
     "it last changed. --json prints one JSON object with the objects watch and\n"
     "catalog instead.\n",
     {kJson}},
    {"set", "set [KEY [VALUE]]",
     "Shows the settings, or sets one. Keys:\n"
     "  mix.size      number of songs of a mix, the seed included (default 20)\n"
     "  mix.minutes   length of a mix in minutes instead; 0 (default): by mix.size\n"
     "  watch.quiet   seconds a changed folder must be quiet before the watch reads\n"
     "                it (default 10)\n"
     "  watch.rescan  minutes between scans of a root the watch cannot follow\n"
     "                (default 15)\n"
     "  watch.jobs    analysis workers of the watch (default 2)\n",
     {}},
    {"list", "list [--json | -f FORMAT] [QUERY...]",
     "Lists the songs that match every QUERY, or every song, sorted by entry path.\n"
     "A QUERY is a word that the entry path holds (/ may stand for \\), or a field\n"
     "and what it holds: artist:X, title:X, album:X, genre:X, path:X (genre: alone:\n"
     "no genre), year:2000, year:2000..2010, year:2000.., year:..1999,\n"
     "analysis:failed (or another analysis word), mixable:yes, mixable:no. Case is\n"
     "ignored, in every alphabet: ünïcode finds Ünïcode.\n"
     "One line a song, its fields separated by tabs: path, artist, title, album,\n"
     "genre, year, duration, analysis, mixable (yes or no, as mix and stats take\n"
     "it). -f FORMAT (--format=FORMAT) prints each song as FORMAT says instead,\n"
     "$field or ${field} standing for path, file, artist, title, album, genre, year,\n"
     "track, duration, analysis or mixable, and $$ for $: -f '$artist - $title'.\n"
     "--json prints a JSON array of objects with the fields path, file, title,\n"
     "artist, album, genre, year, track, duration_ms, analysis, mixable and\n"
     "mixable_by.\n",
     {kJson, kFormat}},
    {"search", "search [--json | -f FORMAT] WORD...",
     "Lists the songs whose title, artist, album or genre holds every WORD,\n"
     "ignoring case, as list does; a WORD may name a field as the QUERY of list\n"
     "does (search rock year:1990..1999). -f FORMAT (--format=FORMAT) and --json\n"
     "print as with list.\n",
     {kJson, kFormat}},
    {"show", "show [--json] PATH-OR-SUFFIX",
     "Shows one song, named as for mix (the first song whose entry path ends with\n"
     "it is the one the generator would take): its file, tags, duration, analysis,\n"
     "and whether it can be mixed, and if not, why. One field a line: its name, a\n"
     "tab, its value. --json prints a JSON object with the fields of list --json\n"
     "and why_not_mixable.\n",
     {kJson}},
    {"stats", "stats [--json]",
     "Shows the figures of the library. --json prints them as a JSON object with\n"
     "the fields songs, mixable, artists, albums, genres, playtime_ms, analysed,\n"
     "failed (cannot_decode, silent, too_short), pending, unreadable and roots\n"
     "(prefix, songs).\n",
     {kJson}},
    {"help", "help [COMMAND]", "Shows how to use songlib or one of its commands.\n", {}},
};

// The pointer leads into the static table, so it stays valid for the whole run; null means no such
// command.
const Command* findCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Comparing with a std::string compares the text; two plain char pointers would compare addresses.
bool takesOption(const Command& command, const std::string& name) {
  return std::any_of(command.options.begin(), command.options.end(),
                     [&name](const core::OptionSpec& own) { return name == own.name; });
}

// The command a command line names, before its options are read (they depend on
// it): the first word that names one and is neither an option nor the value of
// --db. Null when no word does.
const Command* commandNamedIn(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // After a bare -- no options follow, so the very next word is the command or there is none.
    if (word == "--") return i + 1 < args.size() ? findCommand(args[i + 1]) : nullptr;
    // The value of --db is a word of its own and might be spelled like a command: in "--db scan
    // list" the word scan is skipped and list is found. The form --db=FILE is a single word
    // starting with a dash and needs no skip.
    if (word == "--db" || word == "--d") ++i;
    if (word.empty() || word[0] == '-') continue;
    // A word that names no command is passed over rather than ending the search, since it may be
    // the value of an option: in "--jobs 4 scan" the 4 is skipped and scan is found.
    if (const Command* command = findCommand(word)) return command;
  }
  return nullptr;
}

// Every option of every command, so that the options of another command are
// read and then refused by name, with the short letters of the command's own.
// The command line is read as a whole: options may come before or after the
// command.
std::vector<core::OptionSpec> optionSpecsFor(const Command* command) {
  std::vector<core::OptionSpec> specs = {{"db", 0, true}, {"help", 'h', false}, {"version", 0, false}};
  // The command's own options go in before those of the others, so that the loop below finds them
  // known and leaves their short letters alone.
  if (command) specs.insert(specs.end(), command->options.begin(), command->options.end());
  for (const Command& other : kCommands) {
    for (const core::OptionSpec& option : other.options) {
      bool known = std::any_of(specs.begin(), specs.end(),
                               [&option](const core::OptionSpec& spec) { return std::string(spec.name) == option.name; });
      // Options of other commands are added without a letter. With list, -j therefore means
      // --json, while --jobs is still parsed and can be refused by name later.
      if (!known) specs.push_back({option.name, 0, option.takesValue});
    }
  }
  return specs;
}

// "1 song", "2 songs".
std::string counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void printUsage(std::ostream& out) {
  out << "Usage: songlib [--db FILE] COMMAND [ARGUMENTS]\n\n"
         "The music library and mixer behind the playlist generator.\n\nCommands:\n";
  for (const Command& command : kCommands) out << "  songlib " << command.synopsis << "\n";
  out << "\nOptions, before or after the command:\n";
  // An empty packaged path means this system has no packaged place, so the help leaves it out.
  if (kPackagedCatalogPath[0] != '\0') {
    out << "      --db=FILE   the catalog (default: SONGLIB_DB, else songlib.db beside the\n"
           "                  program if it exists, else /var/lib/sentrel/songlib.db if\n"
           "                  it exists; a new one is made beside the program, or in\n"
           "                  /var/lib/sentrel for the packaged program)\n";
  } else {
    out << "      --db=FILE   the catalog (default: SONGLIB_DB, else songlib.db beside the\n"
           "                  program)\n";
  }
  out << "  -h, --help      show this help, or a command's, and exit\n"
         "      --version   show the version and exit\n"
         "\nsonglib COMMAND --help tells more.\n";
}

void printCommandHelp(std::ostream& out, const Command& command) {
  out << "Usage: songlib [--db FILE] " << command.synopsis << "\n\n" << command.help;
}

// Parses a whole decimal number from low to high; false otherwise.
bool parseSetting(const std::string& text, int low, int high, int* value) {
  try {
    // std::stoi stops at the first character that is no digit, so used tells whether the whole
    // text was read: "12x" gives 2 of 3 characters and is refused. Empty text and numbers too
    // large for an int throw and are caught below.
    std::size_t used = 0;
    *value = std::stoi(text, &used);
    // A number outside the range is still left in *value, for example 300 with a limit of 256, so
    // the caller must look at the result first.
    return used == text.size() && *value >= low && *value <= high;
  } catch (const std::exception&) {
    return false;
  }
}

// A wrong command line: the line that says why, then the command's usage.
int usageError(std::ostream& err, const std::string& error, const Command* command) {
  // Without a command the general usage is printed instead, which suits an unknown command or a
  // line that names none.
  err << "songlib: " << error << "\n";
  if (command) printCommandHelp(err, *command);
  if (!command) printUsage(err);
  return kExitUsage;
}

// Carries out one command on one catalog. It keeps references to the environment and the parsed
// line, so both must outlive it, and opens the catalog only when a command calls openCatalog.
class Cli {
 public:
  Cli(const CliEnvironment& env, std::string catalogPath, const core::CommandLine& line)
      : env_(env), catalogPath_(std::move(catalogPath)), line_(line) {}

  int run(const std::string& command, const std::vector<std::string>& args);

 private:
  // Reports a failed status on the error stream and returns true, so calls can be chained with ||:
  // in "!openCatalog(...) || failed(...)" the second step runs only after the first succeeded, and
  // each problem is printed once.
  bool failed(const Status& status) {
    if (status.ok) return false;
    env_.err << "songlib: " << status.description << " (error " << status.number << ")";
    if (status.number == kSqliteReadOnly) {
      env_.err << ": only a user who may write " << catalogPath_
               << " and its folder can change the library (for the service: sudo -u sentrel songlib ...)";
    }
    // Damage met after the catalog was opened: the same advice as at its opening.
    if (status.number == kSqliteCorrupt && status.description.find("put back a copy") == std::string::npos) {
      // Reached only when the description does not hold this advice yet, so it is not given twice.
      env_.err << ": the catalog " << catalogPath_ << " is damaged: put back a copy of it, or move it away and "
               << "make it anew with songlib root add and songlib scan";
    }
    env_.err << "\n";
    return true;
  }
  /// Opens the catalog: to change it (create: a new one where none is), or
  /// only to read it, which also works where the user may not write it.
  bool openCatalog(bool create, bool write = true);
  // The name must be in kCommands, because the result of findCommand is used without a test for
  // null.
  int usage(const char* command) {
    printCommandHelp(env_.err, *findCommand(command));
    return kExitUsage;
  }
  int badValue(const char* command, const std::string& error) {
    return usageError(env_.err, error, findCommand(command));
  }
  /// Reads --jobs into jobs; false (the usage told) when it is no number from 1
  /// to kMaxJobs.
  bool jobsOption(const char* command, unsigned* jobs) {
    int value = 0;
    // jobs is written only when the number is valid, so the default of the caller's options
    // survives a refusal.
    if (parseSetting(line_.value("jobs"), 1, kMaxJobs, &value)) {
      *jobs = static_cast<unsigned>(value);
      return true;
    }
    badValue(command, "--jobs must be a number from 1 to " + std::to_string(kMaxJobs));
    return false;
  }
  int root(const std::vector<std::string>& args);
  int listRoots();
  int scan(const std::vector<std::string>& places);
  int analyse(const std::vector<std::string>& args);
  /// Analyses the songs at places (all: empty) and prints what it did.
  int analyseSongs(LibraryAnalysisOptions& options);
  /// Analyses every song that needs it, telling songlib watch in the lines of
  /// analysis_lines.h.
  int analyseForWatch(LibraryAnalysisOptions& options);
  int mix(const std::vector<std::string>& args);
  void printMix(const CatalogLibrary& library, const std::vector<MixEntry>& entries);
  std::string matchNameFor(const std::string& song);
  int set(const std::vector<std::string>& args);
  int watch();
  int stats();
  void printUnreadable(std::int64_t count);
  int list(const std::vector<std::string>& args, bool byWords);
  /// Redraws the progress bar's line on err, timed from its first drawing; at
  /// most every kProgressRedrawMs but at the start and the end.
  void drawProgress(std::size_t done, std::size_t total, const char* unit);
  int show(const std::vector<std::string>& args);

  const CliEnvironment& env_;
  std::string catalogPath_;
  const core::CommandLine& line_;
  std::unique_ptr<Catalog> catalog_;
  // Set at the first drawing and cleared between the scan and the analysis of one command, so that
  // each bar is timed from its own start.
  bool progressStarted_ = false;
  std::uint32_t progressStart_ = 0;
  std::uint32_t progressDrawn_ = 0;  // when the line was last drawn
};

bool Cli::openCatalog(bool create, bool write) {
  // Checked here so that a missing library is answered with how to begin one, before any attempt
  // to open it.
  if (!create && !std::filesystem::exists(utf8Path(catalogPath_))) {
    env_.err << "songlib: there is no library at " << catalogPath_
             << "; begin with: songlib root add FOLDER PREFIX\n";
    return false;
  }
  // Reading leaves before the warning below, which concerns changes alone. Callers that pass
  // create leave write true, as a new catalog cannot be made by reading.
  if (!write) return !failed(Catalog::openToRead(catalogPath_, &catalog_));
  // Changing the service's library from a copy of the program is allowed but announced, unless
  // --db named the catalog.
  if (env_.defaultIsServiceCatalog && !line_.has("db")) {
    env_.err << "songlib: there is no songlib.db beside this program, so this changes the service's catalog "
             << catalogPath_ << "; name another with --db FILE\n";
  }
  return !failed(Catalog::open(catalogPath_, create, &catalog_));
}

int Cli::root(const std::vector<std::string>& args) {
  std::string action = args.empty() ? "" : args[0];
  // The list is answered before the check of --json below, as it is the one root action that takes
  // that option.
  if (action == "list" && args.size() == 1) return openCatalog(false, false) ? listRoots() : kExitFailed;
  if (line_.has("json") && !args.empty()) return badValue("root", "option --json goes only with root list");
  if (action == "add" && args.size() == 3) {
    std::error_code error;
    // Tested before the catalog is opened, so a mistyped folder does not leave a new, empty
    // catalog behind. The system's reason is added only when there is one; a plain file gives
    // none.
    if (!std::filesystem::is_directory(utf8Path(args[1]), error)) {
      env_.err << "songlib: " << args[1] << " is no folder" << (error ? " (" + error.message() + ")" : "")
               << "; name the folder that holds the music\n";
      return kExitFailed;
    }
    std::int64_t id = 0;
    // Opening with create true is what makes a new library: the first root add writes the catalog
    // file.
    if (!openCatalog(true) || failed(catalog_->addRoot(args[1], args[2], &id))) return kExitFailed;
    env_.out << "Added root " << args[1] << " as " << args[2] << ". Run songlib scan to read its songs.\n";
    return kExitOk;
  }
  if (action == "remove" && args.size() == 2) {
    bool removed = false;
    if (!openCatalog(false) || failed(catalog_->removeRoot(args[1], &removed))) return kExitFailed;
    if (!removed) env_.err << "songlib: no root is named " << args[1] << "\n";
    if (removed) env_.out << "Removed root " << args[1] << " and its songs.\n";
    // An unknown root is no failure of the catalog, so the status is ok and removed decides the
    // exit code.
    return removed ? kExitOk : kExitFailed;
  }
  return usage("root");
}

int Cli::listRoots() {
  std::vector<Root> roots;
  CatalogStats stats;
  if (failed(catalog_->roots(&roots)) || failed(catalog_->stats(&stats))) return kExitFailed;
  if (line_.has("json")) {
    env_.out << rootsJson(roots, stats);
    return kExitOk;
  }
  if (roots.empty()) env_.out << "No roots yet: songlib root add FOLDER PREFIX\n";
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // The figures are matched to the roots by position. They come from two separate queries, so a
    // root without a figure is shown with 0 songs.
    std::int64_t songs = i < stats.songsPerRoot.size() ? stats.songsPerRoot[i].second : 0;
    env_.out << roots[i].localPath << "  " << roots[i].uncPrefix << "  (" << counted(songs, "song", "songs") << ")\n";
  }
  return kExitOk;
}

// A terminal takes longer to draw the progress line than a scan to read a file:
// the line is drawn at the start, then at most this often, and at the end.
constexpr std::uint32_t kProgressRedrawMs = 100;

void Cli::drawProgress(std::size_t done, std::size_t total, const char* unit) {
  // Without a clock the time stays 0 and the limit on redrawing below is not applied, so each call
  // draws.
  std::uint32_t now = env_.clock ? env_.clock->ticks() : 0;
  if (!progressStarted_) {
    // The elapsed times are differences of unsigned 32-bit ticks, so they stay right when the
    // counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms. The last call, with done equal to total, is
    // not held back, so the bar ends complete.
    progressStart_ = now;
  } else if (env_.clock && done < total && now - progressDrawn_ < kProgressRedrawMs) {
    return;
  }
  progressStarted_ = true;
  progressDrawn_ = now;
  int columns = env_.terminalColumns ? env_.terminalColumns() : 0;
  // The carriage return goes back to the start of the line and the escape sequence clears what a
  // longer earlier text left behind. No newline ends the line, so it is flushed by hand.
  env_.err << "\r" << progressLine(done, total, now - progressStart_, unit, columns) << "\033[K" << std::flush;
}

int Cli::scan(const std::vector<std::string>& places) {
  ScanOptions options;
  // A wrong number is refused before the catalog is opened, so it changes nothing.
  if (line_.has("jobs") && !jobsOption("scan", &options.jobs)) return kExitUsage;
  if (!openCatalog(false)) return kExitFailed;
  std::unique_ptr<TagReader> reader = createTagLibReader();
  ScanSummary summary;
  if (env_.progressBar) options.progress = [this](const ScanProgress& at) { drawProgress(at.done, at.total, "files"); };
  Status status = places.empty() ? scanLibrary(*catalog_, *reader, options, &summary)
                                 : scanPaths(*catalog_, *reader, places, options, &summary);
  // The bar leaves the cursor on its own line; this ends it before the other messages.
  if (env_.progressBar) env_.err << "\n";
  for (const std::string& problem : summary.problems) env_.err << "skipped: " << problem << "\n";
  // The problems and figures are printed before the status is looked at, so a scan that failed
  // halfway still tells what it did.
  env_.out << "Scanned " << counted(summary.files, "file", "files") << ": " << summary.added << " added, " << summary.updated
           << " updated, " << summary.unchanged << " unchanged, ";
  if (summary.moved > 0) env_.out << summary.moved << " moved, ";
  env_.out << summary.removed << " removed, " << summary.problems.size() << " skipped.\n";
  if (failed(status)) return kExitFailed;
  if (!line_.has("analyse")) return kExitOk;
  // Starts a new bar: without it the analysis would be timed from the first file of the scan.
  progressStarted_ = false;
  LibraryAnalysisOptions analysis;
  // The analysis follows the scan's choices: the same number of workers, and the same places,
  // where an empty list means the whole library.
  analysis.jobs = options.jobs;
  analysis.places = places;
  return analyseSongs(analysis);
}

int Cli::analyse(const std::vector<std::string>& args) {
  LibraryAnalysisOptions options;
  if (!args.empty()) return usage("analyse");
  if (line_.has("jobs") && !jobsOption("analyse", &options.jobs)) return kExitUsage;
  // All options are checked before the priority is lowered or the catalog opened.
  if (line_.has("priority") && line_.value("priority") != "normal" && line_.value("priority") != "idle") {
    return badValue("analyse", "--priority must be idle or normal");
  }
  if (line_.value("priority") == "idle") {
    // Done before analyseLibrary starts its work. A refusal is only mentioned, as the analysis
    // gives the same results at the usual priority.
    platform::Result lowered = platform::runAtIdlePriority();
    if (!lowered) env_.err << "songlib: the idle priority was not granted in full: " << lowered.reason << "\n";
  }
  if (!openCatalog(false)) return kExitFailed;
  return line_.has("for-watch") ? analyseForWatch(options) : analyseSongs(options);
}

int Cli::analyseForWatch(LibraryAnalysisOptions& options) {
  // Once standard error is gone the watch that reads it has ended: a write
  // fails (or SIGPIPE ends the program), and no further song is started.
  std::atomic<bool> gone{false};
  // Leaves the library statistics to the watch that started this process.
  options.keepStatistics = true;
  // Points at a local variable, which is enough because analyseLibrary returns before this
  // function does.
  options.stopRequested = &gone;
  options.onProgress = [this, &gone](const AnalysisProgress& at) {
    // std::endl flushes, so the watch gets the line at once and a broken stream shows in the test
    // on the next line.
    env_.err << analysisProgressText(at) << std::endl;
    if (!env_.err) gone = true;
  };
  options.onFailure = [this](const AnalysisFailure& failure) { env_.err << analysisFailureText(failure) << "\n"; };
  LibraryAnalysisSummary summary;
  if (failed(analyseLibrary(*catalog_, options, &summary))) return kExitFailed;
  // The summary is the last line written; a run that fails returns before it, so the watch gets
  // the error text instead.
  env_.err << analysisSummaryText(summary) << std::endl;
  return kExitOk;
}

int Cli::analyseSongs(LibraryAnalysisOptions& options) {
  // Tells whether the cursor may be standing behind a drawn bar. Both callbacks use it by
  // reference, and it stays false when no bar is wanted.
  bool barShown = false;
  if (env_.progressBar) {
    options.onProgress = [this, &barShown](const AnalysisProgress& at) {
      drawProgress(at.done, at.total, "songs");
      barShown = true;
    };
  }
  options.onFailure = [this, &barShown](const AnalysisFailure& failure) {
    // Wipes the bar so that the failure gets a clean line; the bar comes back with the next
    // progress call that draws.
    if (barShown) env_.err << "\r\033[K";
    env_.err << analysisFailureText(failure) << "\n";
  };
  LibraryAnalysisSummary summary;
  Status status = analyseLibrary(*catalog_, options, &summary);
  if (barShown) env_.err << "\n";
  if (failed(status)) return kExitFailed;
  // The first figure counts the songs that got an outcome; those changed meanwhile are left out.
  // With 10 pending, 7 analysed, 2 failed and 1 dropped it reads "Analysed 9 of 10 songs".
  env_.out << "Analysed " << summary.analysed + summary.failed + summary.unreadable << " of "
           << counted(summary.pending, "song", "songs") << " to analyse on " << counted(summary.workers, "worker", "workers") << ": " << summary.analysed << " analysed, " << summary.failed << " failed";
  if (summary.unreadable) env_.out << ", " << summary.unreadable << " not readable now (tried again next time)";
  if (summary.dropped) env_.out << ", " << summary.dropped << " changed meanwhile (scan again)";
  // Told for the whole library only. With 100 songs of which 10 were pending, 90 were analysed
  // before.
  if (options.places.empty()) env_.out << "; " << summary.songs - summary.pending << " were analysed before";
  env_.out << ".\n";
  return kExitOk;
}

// A local file below a root becomes its entry path; anything else is taken as
// (the end of) an entry path, with '/' read as '\'.
std::string Cli::matchNameFor(const std::string& song) {
  // The roots are read from catalog_, so the catalog must be open before this is called.
  std::error_code error;
  if (std::filesystem::is_regular_file(utf8Path(song), error)) {
    // Makes the path absolute and resolves "." and ".." in the text alone, so it can be compared
    // with the roots' folders; links are not followed.
    std::filesystem::path file = std::filesystem::absolute(utf8Path(song), error).lexically_normal();
    std::vector<Root> roots;
    catalog_->roots(&roots);
    for (const Root& root : roots) {
      // For a root /srv/music with prefix \\PC\music, the file /srv/music/Rock/a.mp3 gives
      // Rock/a.mp3 and so the entry path \\PC\music\Rock\a.mp3. A result that starts with ".."
      // lies outside this root, and an empty one means the two paths cannot be related.
      std::string rel = utf8GenericText(file.lexically_relative(utf8Path(root.localPath)));
      if (!rel.empty() && rel.compare(0, 2, "..") != 0) return entryPathOf(root.uncPrefix, rel);
    }
  }
  // Also reached by a file that exists but lies below none of the roots; its path is then tried as
  // the end of an entry path.
  std::string name = song;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// The generator's way to the mixer: find the song, mix around it.
int Cli::mix(const std::vector<std::string>& args) {
  bool record = line_.has("record");
  if (args.size() != 1) return usage("mix");
  // This connection serves matchNameFor; the library below opens the same file for itself. Write
  // access is asked for only with --record, so a user who may just read the catalog can still see
  // a mix.
  if (!openCatalog(false, record)) return kExitFailed;
  std::string matchName = matchNameFor(args.back());
  CatalogLibrary library(catalogPath_, record);
  FoundSong song;
  std::vector<MixEntry> entries;
  // Each step runs only while the status is ok, and the mix only for a song that was found and is
  // mixable. Any failure falls through to the single check below.
  Status status = library.open();
  if (status.ok) status = library.findSong(matchName, &song);
  if (status.ok && song.finding == SongFinding::kFound) status = library.mixAround(song, MixSettings(), &entries);
  if (failed(status)) return kExitFailed;
  // An empty list with an ok status means that no mix was made; the finding tells which of the two
  // reasons to print.
  if (entries.empty()) {
    env_.err << "songlib: " << matchName << ": "
             << (song.finding == SongFinding::kNotFound ? "not found" : "not mixable") << "\n";
    return kExitFailed;
  }
  printMix(library, entries);
  return kExitOk;
}

// The playlist, with comment lines on the spacing it keeps, what stopped it
// early, and before each entry why it was chosen.
void Cli::printMix(const CatalogLibrary& library, const std::vector<MixEntry>& entries) {
  // Each line that is not a path starts with #, so players skip the explanations and the output
  // can be saved as a playlist.
  env_.out << "#M3U\n# " << describeSpacing(library.lastMix().spacing) << "\n";
  // The library still holds its last mix and request, so this must follow the mixAround call that
  // filled entries. An empty text means there is nothing to tell.
  std::string shortMix = describeShortMix(library.lastMix(), library.lastRequest());
  if (!shortMix.empty()) env_.out << "# " << shortMix << "\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].reason.empty()) env_.out << "# " << i + 1 << ". " << entries[i].reason << "\n";
    env_.out << entries[i].path << "\n";
  }
}

// The settings songlib set knows, each a whole number from low to high.
struct NumberKey {
  // The constants used here are the same ones by which the catalog stores and reads the setting.
  const char* key;
  int low;
  int high;
};
// The order is tied to numberSettings, which returns its values by position; a key added here
// needs its value at the same place there.
const NumberKey kNumberKeys[] = {
    {kMixSizeKey, 1, kMaxMixSize},
    {kMixMinutesKey, 0, kMaxMixMinutes},
    {kWatchQuietKey, 1, kMaxWatchQuietSeconds},
    {kWatchRescanKey, 1, kMaxWatchRescanMinutes},
    {kWatchJobsKey, 1, kMaxWatchJobs},
};

// The value in force of each key of kNumberKeys, in its order.
Status numberSettings(Catalog& catalog, std::vector<int>* values) {
  int size = 0, minutes = 0;
  // The watch keeps its times in milliseconds, so they are turned back into the units of the keys:
  // 10000 ms is watch.quiet = 10, and 900000 ms is watch.rescan = 15. The values are filled in
  // even after a failed read, so the caller must check the status first.
  WatchSettings watch;
  Status status = catalog.mixSize(&size);
  if (status.ok) status = catalog.mixMinutes(&minutes);
  if (status.ok) status = readWatchSettings(catalog, &watch);
  *values = {size, minutes, static_cast<int>(watch.quietMs / 1000), static_cast<int>(watch.rescanMs / 60000),
             static_cast<int>(watch.jobs)};
  return status;
}

int Cli::set(const std::vector<std::string>& args) {
  // Points to the row the user named and stays null when no key was given, which later means
  // showing all settings.
  const NumberKey* named = nullptr;
  for (const NumberKey& key : kNumberKeys) {
    if (!args.empty() && args[0] == key.key) named = &key;
  }
  if (args.size() > 2) return usage("set");
  if (!args.empty() && !named) return badValue("set", "no setting is named " + args[0]);
  // Two arguments change a setting, and only then may the catalog be created or written; showing
  // settings opens it to read.
  if (!openCatalog(args.size() == 2, args.size() == 2)) return kExitFailed;
  if (args.size() == 2) {
    int value = 0;
    if (!parseSetting(args[1], named->low, named->high, &value)) {
      return badValue("set", args[0] + " must be a number from " + std::to_string(named->low) + " to " +
                                 std::to_string(named->high));
    }
    // Stores the parsed number rather than the text typed, so "+7" is kept as "7".
    if (failed(catalog_->setSetting(args[0], std::to_string(value)))) return kExitFailed;
  }
  // The values are read back from the catalog after a change, so what is printed is the value in
  // force.
  std::vector<int> values;
  if (failed(numberSettings(*catalog_, &values))) return kExitFailed;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Comparing addresses works because named points into this very array.
    if (!named || named == &kNumberKeys[i]) env_.out << kNumberKeys[i].key << " = " << values[i] << "\n";
  }
  return kExitOk;
}

int Cli::watch() {
  WatchCommand command;
  // Only the path is passed on; this command opens no catalog here and leaves that to
  // runWatchCommand.
  command.catalogPath = catalogPath_;
  if (line_.has("priority") && line_.value("priority") != "normal" && line_.value("priority") != "idle") {
    return badValue("watch", "--priority must be idle or normal");
  }
  // The default is the reverse of analyse: the watch runs at idle priority unless normal is asked
  // for.
  command.idlePriority = line_.value("priority") != "normal";
  command.logPath = line_.value("log");
  return runWatchCommand(command, env_);
}

int Cli::stats() {
  CatalogStats stats;
  if (!openCatalog(false, false) || failed(catalog_->stats(&stats))) return kExitFailed;
  if (line_.has("json")) {
    env_.out << statsJson(stats);
    return kExitOk;
  }
  // Whole minutes, rounded down: 7500000 ms are 125 minutes, printed as 2 h 5 min.
  std::int64_t minutes = stats.totalDurationMs / 60000;
  // The failed figure is the sum of the three kinds listed after it. Unreadable songs are not
  // among them, as they are tried again, and get lines of their own below.
  env_.out << "Songs:     " << stats.songs << " (" << stats.mixable << " mixable)\n"
           << "Artists:   " << stats.artists << "\nAlbums:    " << stats.albums << "\nGenres:    " << stats.genres
           << "\nPlaytime:  " << minutes / 60 << " h " << minutes % 60 << " min\n"
           << "Analysed:  " << stats.analysed << " (failed " << stats.cannotDecode + stats.silent + stats.tooShort
           << ": " << stats.cannotDecode << " cannot decode, " << stats.silent << " silent, " << stats.tooShort
           << " too short; pending " << stats.pendingAnalysis << ")\n";
  if (stats.unreadable > 0) printUnreadable(stats.unreadable);
  for (const auto& root : stats.songsPerRoot) {
    env_.out << "Root " << root.first << ": " << counted(root.second, "song", "songs") << "\n";
  }
  return kExitOk;
}

// The songs whose files could not be read at the last analysis, with the reason;
// the first few, as the reason is mostly the same for many.
void Cli::printUnreadable(std::int64_t count) {
  constexpr std::size_t kShown = 10;
  std::vector<StoredFailure> failures;
  // When the reasons cannot be loaded the error is printed and this part is left out; the rest of
  // the figures still follows.
  if (failed(catalog_->analysisFailures(analysis::AnalysisStatus::unreadable, &failures))) return;
  env_.out << "Unreadable: " << count << " (tried again at the next analyse)\n";
  for (std::size_t i = 0; i < failures.size() && i < kShown; ++i) env_.out << "  " << failures[i].reason << "\n";
  // With 12 failures, ten reasons are printed and then "and 2 more".
  if (failures.size() > kShown) env_.out << "  and " << failures.size() - kShown << " more\n";
}

int Cli::list(const std::vector<std::string>& args, bool byWords) {
  // One method serves both commands. They differ in where a plain word is looked for, the tags for
  // search and the path for list, and in that search needs at least one word while list without
  // any shows every song.
  const char* command = byWords ? "search" : "list";
  if (byWords && args.empty()) return usage(command);
  SongQuery query;
  std::string error;
  if (!parseSongQuery(args, byWords ? QueryField::kTags : QueryField::kPath, &query, &error)) {
    return badValue(command, error);
  }
  std::string format = line_.value("format");
  // The query and the format are checked before the catalog is opened, so a wrong command line is
  // told as such even where there is no library.
  if (line_.has("format") && line_.has("json")) return badValue(command, "--format and --json exclude each other");
  if (line_.has("format") && !checkSongFormat(format, &error)) return badValue(command, error);
  std::vector<SongListing> songs;
  if (!openCatalog(false, false) || failed(loadSongListings(*catalog_, &songs))) return kExitFailed;
  // Filtering happens in memory on the full list, which keeps the order in which the listings were
  // loaded.
  songs = songsMatching(songs, query);
  // As both options together were refused above, exactly one of these three outputs is printed.
  if (line_.has("json")) env_.out << songsJson(songs);
  if (line_.has("format")) env_.out << formattedSongs(songs, format);
  if (!line_.has("json") && !line_.has("format")) env_.out << songLines(songs);
  return kExitOk;
}

int Cli::show(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("show");
  std::vector<SongListing> songs;
  if (!openCatalog(false, false) || failed(loadSongListings(*catalog_, &songs))) return kExitFailed;
  // Has to follow openCatalog, since a local file is turned into an entry path with the help of
  // the catalog's roots.
  std::string matchName = matchNameFor(args[0]);
  std::vector<SongListing> found = songsEndingWith(songs, matchName);
  if (found.empty()) {
    env_.err << "songlib: " << matchName << ": not found\n";
    return kExitFailed;
  }
  if (found.size() > 1) {
    // Counts the others: three matches read "2 more songs end with", two read "1 more song ends
    // with". It goes to the error stream, so the output stays pure JSON with --json.
    env_.err << "songlib: " << found.size() - 1 << " more song" << (found.size() > 2 ? "s end" : " ends")
             << " with " << matchName << "; this is the first, the one the generator takes\n";
  }
  analysis::FeatureVector features;
  bool analysed = false;
  if (failed(catalog_->songFeatures(static_cast<std::int32_t>(found.front().id), &features, &analysed))) {
    return kExitFailed;
  }
  // A song without an analysis has no feature vector to describe, so its sound is passed as empty
  // text.
  const std::string sound = analysed ? soundInWords(features) : std::string();
  env_.out << (line_.has("json") ? songJson(found.front(), sound) : songFields(found.front(), sound));
  return kExitOk;
}

int Cli::run(const std::string& command, const std::vector<std::string>& args) {
  if (command == "root") return root(args);
  if (command == "scan") return scan(args);
  if (command == "analyse") return analyse(args);
  if (command == "mix") return mix(args);
  if (command == "set") return set(args);
  // Commands without arguments are matched only when none are given; with a stray word they fall
  // through to the usage at the end.
  if (command == "stats" && args.empty()) return stats();
  if (command == "list" || command == "search") return list(args, command == "search");
  if (command == "show") return show(args);
  if (command == "watch" && args.empty()) return watch();
  if (command == "status" && args.empty()) return runStatusCommand(catalogPath_, line_.has("json"), env_);
  return usage(command.c_str());
}

}  // namespace

// Parses the line with the same option specs as runSonglibCommand, so both read it alike. A line
// that asks for help is not a watch. The test of the first operand is needed because
// commandNamedIn passes over unknown words: "foo watch" names watch there, but its command is foo.
bool isWatchCommand(const std::vector<std::string>& args) {
  const Command* command = commandNamedIn(args);
  core::CommandLine line;
  std::string error;
  return command && std::string(command->name) == "watch" &&
         core::parseCommandLine(args, optionSpecsFor(command), &line, &error) && !line.has("help") &&
         !line.operands.empty() && line.operands[0] == "watch";
}

int runSonglibCommand(const std::vector<std::string>& args, const CliEnvironment& env) {
  core::CommandLine line;
  std::string error;
  // Needed before parsing, as it decides what the short letters mean, and used for the usage shown
  // when parsing fails. The command that runs is taken from the first operand further down.
  const Command* named = commandNamedIn(args);
  if (!core::parseCommandLine(args, optionSpecsFor(named), &line, &error)) return usageError(env.err, error, named);
  if (line.has("version")) {
    env.out << core::versionText("songlib");
    return kExitOk;
  }
  const std::vector<std::string>& words = line.operands;
  if (line.has("help") || (!words.empty() && words[0] == "help")) {
    // Both forms lead to the same text: "help list" takes its topic from the second word, "list
    // --help" from the first. A missing or unknown topic gives the general usage, and the exit
    // code is 0 either way.
    std::size_t at = !words.empty() && words[0] == "help" ? 1 : 0;
    const Command* topic = at < words.size() ? findCommand(words[at]) : nullptr;
    if (topic) printCommandHelp(env.out, *topic);
    if (!topic) printUsage(env.out);
    return kExitOk;
  }
  if (words.empty()) {
    printUsage(env.err);
    return kExitUsage;
  }
  const Command* command = findCommand(words[0]);
  if (!command) return usageError(env.err, "unknown command " + words[0], nullptr);
  // The parser accepted the options of every command, so those of another one are sorted out here:
  // "scan --record" is refused with the name of the option and the usage of scan.
  for (const core::CommandLine::Option& option : line.options) {
    if (!takesOption(*command, option.name) && option.name != "db") {
      return usageError(env.err, "option --" + option.name + " does not go with " + command->name, command);
    }
  }
  // The option wins over the default the caller worked out; if both are empty there is no file to
  // work on.
  std::string catalogPath = line.has("db") ? line.value("db") : env.defaultCatalog;
  if (catalogPath.empty()) {
    env.err << "songlib: the place of the catalog is unknown; name it with --db FILE\n";
    return kExitFailed;
  }
  // words is not empty here, as that case returned above, so skipping the command's name is valid.
  std::vector<std::string> rest(words.begin() + 1, words.end());
  // The temporary Cli refers to env and line, which both live until this statement has finished.
  return Cli(env, catalogPath, line).run(command->name, rest);
}

}  // namespace songlib
