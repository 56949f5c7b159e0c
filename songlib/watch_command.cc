/*
 * Runs the watch and tells its status, two commands that meet in the catalog's instance lock and
 * the watch's state file. The watch command checks catalog and log, takes the lock, sets up its
 * services and hands them to watchLibrary, which keeps control until the watch ends. The status
 * command reads the catalog's figures, tries the same lock to learn whether a watch runs, reads
 * the state file and prints it all as text or JSON. The lock outranks the file, which may outlive
 * the process that wrote it.
 */
#include "songlib/watch_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/folder_watch.h"
#include "platform/local_time.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/priority.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/utf8_program.h"
#include "songlib/catalog.h"
#include "songlib/library_watch.h"
#include "songlib/tag_reader.h"
#include "songlib/utf8_path.h"
#include "songlib/watch_state.h"

namespace songlib {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

// "2026-12-31 06:40:00" in local time; "?" when the time has no local form.
std::string localTimeText(std::int64_t seconds) {
  std::tm local{};
  if (!platform::toLocalTime(static_cast<std::time_t>(seconds), &local)) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// "2026-12-31T05:40:00Z"; empty for 0. The calendar from the count of days
// (the proleptic Gregorian rule), as no C++17 function gives UTC portably.
std::string utcText(std::int64_t seconds) {
  if (seconds == 0) return "";
  // Rounds down also before 1970, where plain division would round towards zero: -1 gives day -1
  // and second 86399, which is 23:59:59 on 1969-12-31.
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t second = seconds - days * 86400;
  // Counts the days from 1 March of year 0, so that a leap day is the last day of its year. For
  // day 0 (1970-01-01) z is 719468, era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March; March to July and August to December take 153 days each. Day 306
  // gives monthIndex 10, day 1 and month 1.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February belong to the March year before, so they get one more: 369 + 4 * 400 + 1
  // = 1970.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // Room for the widest numbers: six of up to 20 characters, six separators and the final null
  // make 127.
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(second / 3600),
                static_cast<long long>(second % 3600 / 60), static_cast<long long>(second % 60));
  return text;
}

// The folder of the catalog, ending with its separator, as the instance lock
// takes it.
std::string folderOf(const std::string& catalogPath) {
  // A bare name such as songlib.db has an empty parent path; made absolute first, it gives the
  // current folder.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(utf8Path(catalogPath), error);
  return utf8Text((error ? utf8Path(catalogPath) : absolute).parent_path()) + platform::kPathSeparator;
}

// The watch's lock for the catalog at catalogPath. Its file is made with the
// system's narrow file calls, so its path is given in their encoding (the ANSI
// code page on Windows): a catalog below a folder such as C:\Users\Zoë then
// has its lock too.
platform::LockAttempt takeWatchLock(const std::string& catalogPath) {
  return platform::acquireInstanceLock(platform::nativeTextFromUtf8(folderOf(catalogPath)),
                                       platform::nativeTextFromUtf8(watchLockName(catalogPath)));
}

// The watch's log: standard output, or a file with the time before each line.
class WatchLog {
 public:
  WatchLog(const CliEnvironment& env, const std::string& path, platform::Clock& clock) : env_(env), clock_(clock) {
    if (!path.empty()) file_.open(utf8Path(path), std::ios::app | std::ios::binary);
    // Set from the path, not from the result of the open: usable() can then tell a file that
    // failed to open from standard output.
    toFile_ = !path.empty();
  }
  bool usable() const { return !toFile_ || file_.is_open(); }
  void line(const std::string& text) {
    // Keeps each line whole, with its time, when several threads log at once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!toFile_) {
      env_.out << "songlib watch: " << text << std::endl;
      return;
    }
    file_ << localTimeText(static_cast<std::int64_t>(clock_.now())) << " " << text << "\n";
    file_.flush();
  }

 private:
  const CliEnvironment& env_;
  platform::Clock& clock_;
  std::mutex mutex_;
  std::ofstream file_;
  bool toFile_ = false;
};

}  // namespace

int runWatchCommand(const WatchCommand& command, const CliEnvironment& env) {
  platform::Clock& clock = env.clock ? *env.clock : platform::systemClock();
  // Looked at before the log is opened, as opening it would create a file for a library that does
  // not exist.
  if (!std::filesystem::exists(utf8Path(command.catalogPath))) {
    env.err << "songlib: there is no library at " << command.catalogPath
            << "; begin with: songlib root add FOLDER PREFIX\n";
    return kExitFailed;
  }
  WatchLog log(env, command.logPath, clock);
  if (!log.usable()) {
    env.err << "songlib: the log " << command.logPath << " cannot be opened to write; name another with --log FILE\n";
    return kExitFailed;
  }
  // Kept until the function returns, so that a second watch of the catalog is refused for as long
  // as this one runs. Being declared before the services, it also outlives them.
  platform::LockAttempt lock = takeWatchLock(command.catalogPath);
  if (lock.heldElsewhere) {
    env.err << "songlib: a watch already follows " << command.catalogPath << " (songlib status tells what it does)\n";
    return kExitFailed;
  }
  if (!lock.lock) {
    env.err << "songlib: the watch's lock " << platform::utf8FromNativeText(lock.path) << " cannot be taken: " << lock.result.reason
            << "; run the watch as a user who may write the catalog's folder\n";
    return kExitFailed;
  }
  // Memory that a scan's reader threads freed is given back at rest only from
  // a pool they share with the rest.
  platform::shareOneAllocatorPool();
  if (command.idlePriority) {
    platform::Result lowered = platform::runAtIdlePriority();
    if (!lowered) log.line("the idle priority was not granted in full: " + lowered.reason);
  }
  // Owns the event only when env brings none; stop is a plain pointer, so ownStop must live until
  // watchLibrary returns.
  std::unique_ptr<platform::StopEvent> ownStop;
  platform::StopEvent* stop = env.stop;
  if (!stop) {
    ownStop = clock.createStopEvent();
    stop = ownStop.get();
  }
  std::unique_ptr<platform::FolderWatch> folders = platform::createFolderWatch();
  std::unique_ptr<TagReader> reader = createTagLibReader();
  const std::string program = platform::utf8ExecutablePath();
  if (program.empty()) {
    env.err << "songlib: the path of the songlib program cannot be found, and the watch runs it to analyse; "
               "start the watch by the program's full path\n";
    return kExitFailed;
  }
  // Filled by position, so the order must match the members of WatchServices. The folder watch,
  // the tag reader and the log are locals, lent by reference until watchLibrary has returned.
  WatchServices services{*folders,
                         clock,
                         *stop,
                         *reader,
                         platform::systemProcessRunner(),
                         [&log](const std::string& text) { log.line(text); },
                         platform::currentProcessId(),
                         program,
                         command.idlePriority};
  Status status = watchLibrary(command.catalogPath, services);
  if (status.ok) return kExitOk;
  env.err << "songlib: " << status.description << " (error " << status.number << ")\n";
  return kExitFailed;
}

namespace {

// Whether a watch holds the catalog's lock; known false when it cannot be tried.
bool watchRuns(const std::string& catalogPath, bool* known) {
  // Asks by trying to take the lock: held elsewhere means a watch runs, obtained means none does,
  // and neither means that nothing is known.
  platform::LockAttempt lock = takeWatchLock(catalogPath);
  *known = lock.heldElsewhere || lock.lock != nullptr;
  return lock.heldElsewhere;
}

// What both forms of the status are printed from. running says nothing while known is false, state
// counts only with haveState, and a lastChange of 0 means never.
struct StatusFigures {
  bool running = false;
  bool known = true;  // running could be asked of the lock
  bool haveState = false;
  WatchState state;
  CatalogStats stats;
  std::int64_t lastChange = 0;
};

// Seconds below 90, then minutes rounded to the nearest, then from two hours on hours with the odd
// seconds cut: 89 gives "89 s", 90 gives "2 min", 9059 gives "2 h 30 min".
std::string minutesText(std::int64_t seconds) {
  if (seconds < 90) return std::to_string(seconds) + " s";
  if (seconds < 2 * 3600) return std::to_string((seconds + 30) / 60) + " min";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

// The lock decides first. Only where it cannot be tried is the state file's phase believed, unless
// that says stopped; a free lock means not running, whatever the file says.
void printStatusText(std::ostream& out, const StatusFigures& f) {
  const WatchState& s = f.state;
  out << "Watch:     ";
  if (f.running) {
    out << "running";
    if (f.haveState) out << " since " << localTimeText(s.started) << " (process " << s.processId << "), " << s.phase;
    out << "\n";
  } else if (!f.known && f.haveState && s.phase != "stopped") {
    out << s.phase << ", as its state of " << localTimeText(s.updated)
        << " says (this user may not try its lock to be sure)\n";
  } else {
    out << "not running (songlib watch follows the roots; the package's songlib-watch service runs it)\n";
  }
  if (f.running && f.haveState) {
    out << "Queued:    " << s.queued << " changed files and folders wait for their quiet time\n";
    out << "Analysis:  " << s.toAnalyse << " songs to analyse";
    if (s.songsPerMinute > 0) {
      char rate[32];
      std::snprintf(rate, sizeof rate, "%.1f", s.songsPerMinute);
      out << " at " << rate << " songs a minute, " << minutesText(s.secondsLeft) << " left";
    }
    out << "; " << s.analysed << " analysed and " << s.failed << " failed since the watch started\n";
    if (!s.polled.empty()) out << "Polled:    " << s.polled << "\n";
  }
  out << "Catalog:   " << f.stats.songs << " songs (" << f.stats.mixable << " mixable), " << f.stats.pendingAnalysis
      << " waiting for analysis; last changed "
      << (f.lastChange == 0 ? std::string("never") : localTimeText(f.lastChange)) << "\n";
}

void printStatusJson(std::ostream& out, const StatusFigures& f) {
  const WatchState& s = f.state;
  nlohmann::ordered_json watch = {{"running", f.running}};
  // With no word from the lock the state file decides, and no file counts as not running.
  if (!f.known) watch["running"] = f.haveState && s.phase != "stopped";
  if (f.haveState) {
    // A free lock overrides the phase: a watch that was killed leaves its last one, such as
    // analysing, in the file.
    watch["phase"] = f.running || !f.known ? s.phase : "stopped";
    watch["pid"] = s.processId;
    watch["since"] = utcText(s.started);
    watch["updated"] = utcText(s.updated);
    watch["queued"] = s.queued;
    watch["to_analyse"] = s.toAnalyse;
    watch["songs_per_minute"] = s.songsPerMinute;
    watch["seconds_left"] = s.secondsLeft;
    watch["analysed"] = s.analysed;
    watch["failed"] = s.failed;
    watch["polled"] = s.polled;
  }
  nlohmann::ordered_json catalog = {{"songs", f.stats.songs},
                                    {"mixable", f.stats.mixable},
                                    {"pending_analysis", f.stats.pendingAnalysis},
                                    {"last_change", f.lastChange == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(utcText(f.lastChange))}};
  out << nlohmann::ordered_json{{"watch", watch}, {"catalog", catalog}}.dump(2) << "\n";
}

}  // namespace

int runStatusCommand(const std::string& catalogPath, bool json, const CliEnvironment& env) {
  if (!std::filesystem::exists(utf8Path(catalogPath))) {
    env.err << "songlib: there is no library at " << catalogPath << "; begin with: songlib root add FOLDER PREFIX\n";
    return kExitFailed;
  }
  std::unique_ptr<Catalog> catalog;
  StatusFigures figures;
  Status status = Catalog::openToRead(catalogPath, &catalog);
  if (status.ok) status = catalog->stats(&figures.stats);
  if (status.ok) status = catalog->lastChange(&figures.lastChange);
  if (!status.ok) {
    env.err << "songlib: " << status.description << " (error " << status.number << ")\n";
    return kExitFailed;
  }
  figures.running = watchRuns(catalogPath, &figures.known);
  // Its failure is no error: haveState then leaves out what only the file can tell.
  figures.haveState = readWatchState(watchStatePath(catalogPath), &figures.state);
  if (json) {
    printStatusJson(env.out, figures);
  } else {
    printStatusText(env.out, figures);
  }
  return kExitOk;
}

}  // namespace songlib
