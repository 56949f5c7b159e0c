// The watcher at rest, as a user runs it: the real sentrel program with its
// default settings watching 1,000, 10,000 and 100,000 files, beside floors
// measured in the same run on the same files:
//   - CPU at rest (over a window of two safety intervals) against one bare stat
//     sweep of the files per safety interval, the least any watcher that looks at
//     every file that often spends;
//   - memory against a watcher of no files plus the bytes of the paths it holds;
//   - the time from the read of a trigger playlist to the first request that
//     reaches the player (a loopback server on the player's address, port 80),
//     against a bare inotify watch that makes one request when its file is
//     opened;
//   - one full pass of the monitoring loop (in this process) against a bare loop
//     of stat calls over the same files.
//
//   watcher_bench [WINDOW-SECONDS]   (default: two safety intervals)
//
// Needs port 80 on 127.0.0.2-61 (root, or a network namespace of its own) for the
// latency; without it the other figures are still given.
//
// With --windows=DIR, the Windows watcher (DIR/sentrel.exe, scripts/build-windows.sh)
// under Wine beside the Linux one, on 4, 1,000 and 10,000 files in one run: CPU at
// rest of sentrel.exe and its Wine server (each watcher in a Wine prefix of its
// own, on a private X display) and of the Linux sentrel, and the time from the
// read of a trigger to the first request for both. Needs wine, Xvfb and the
// Wine prefix of the tests (tests/windows/run_prefix.sh).
//
//   watcher_bench --windows=build-windows/bin [WINDOW-SECONDS]   (default: 20)

#include <arpa/inet.h>   // inet_pton()
#include <fcntl.h>       // open(), AT_FDCWD
#include <netinet/in.h>  // sockaddr_in
#include <poll.h>        // poll()
#include <signal.h>      // kill()
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>  // stat(), utimensat()
#include <sys/wait.h>  // waitpid()
#include <unistd.h>    // fork(), execv(), read(), write(), close()

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/context.h"
#include "core/event_log.h"
#include "monitor/file_discovery.h"
#include "monitor/monitor.h"
#include "monitor/monitoring_loop.h"
#include "platform/access_probe.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/network.h"
#include "platform/process.h"
#include "platform/program.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kFilesPerDirectory = 1000;
constexpr int kTriggers = 15;  // players per watcher, each trigger read once
constexpr int kRounds = 7;
constexpr const char* kTrigger = "!Generate Playlist Based on Song.m3u";
const int kSizes[] = {1000, 10000, 100000};

double millisecondsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string addressOf(int n) { return "127.0.0." + std::to_string(n); }

// n files below base: kTriggers player folders named after their addresses, each
// with its trigger playlist, and the rest as songs in folders of
// kFilesPerDirectory.
struct Tree {
  std::string base;
  std::vector<std::string> players;
  std::size_t pathBytes = 0;
  int files = 0;
};

void writeFile(const std::string& path, const char* text, Tree* tree) {
  std::ofstream(path) << text;
  timespec times[2] = {{1000000000 + tree->files, 0}, {0, UTIME_OMIT}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  tree->pathBytes += path.size() + 1;
  ++tree->files;
}

Tree buildTree(const std::string& base, int n, int firstAddress) {
  Tree tree;
  tree.base = base;
  for (int i = 0; i < std::min(kTriggers, n); ++i) {
    std::string player = addressOf(firstAddress + i);
    fs::create_directories(base + "/" + player);
    writeFile(base + "/" + player + "/" + kTrigger, "please wait.wav\r\n", &tree);
    tree.players.push_back(player);
  }
  for (int i = 0; tree.files < n; ++i) {
    std::string dir = base + "/music" + std::to_string(i / kFilesPerDirectory);
    if (i % kFilesPerDirectory == 0) fs::create_directories(dir);
    writeFile(dir + "/track" + std::to_string(i) + ".mp3", "x", &tree);
  }
  return tree;
}

// --- one full pass in this process against a bare stat loop

struct PassFigures {
  double passMs = 0;
  double statMs = 0;
  double tableMb = 0;
};

template <typename Body>
double timeMs(Body body) {
  Steady::time_point start = Steady::now();
  body();
  return millisecondsBetween(start, Steady::now());
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

PassFigures measurePass(const Tree& tree) {
  platform::Clock& clock = platform::systemClock();
  platform::FileSystem& files = platform::systemFileSystem();
  core::EventLog log(clock, files);  // no file, no view: lines go nowhere
  std::unique_ptr<platform::AccessProbe> probe = platform::createAccessProbe();
  core::WatcherContext ctx({clock, files, *probe, platform::systemNetwork(), platform::systemProcessRunner()}, log);
  ctx.settings.BaseMonitorDir = tree.base;
  ctx.settings.AccessTimeFullPassInterval = 0;  // every pass probes every file
  auto monitor = std::make_unique<monitor::Monitor>(ctx);
  monitor::createMonitoredFileList(*monitor);
  monitor::checkMonitoredFileExistence(*monitor);
  monitor::initAccessTimes(*monitor);
  monitor::monitorPass(*monitor);
  PassFigures figures;
  long failures = 0;
  // Interleaved, so that the machine's load weighs on both alike. The table's
  // walk hands out the paths: it costs next to nothing.
  std::vector<double> stat, pass;
  for (int round = 0; round < kRounds; ++round) {
    stat.push_back(timeMs([&] {
      struct stat info {};
      monitor->table.rewind();
      while (const char* path = monitor->table.next()) failures += ::stat(path, &info) != 0;
    }));
    pass.push_back(timeMs([&] { monitor::monitorPass(*monitor); }));
  }
  figures.statMs = medianOf(stat);
  figures.passMs = medianOf(pass);
  figures.tableMb = monitor->table.bytesUsed() / 1048576.0;
  if (failures != 0 || monitor->table.count() != tree.files) std::printf("(files missing in %s!)\n", tree.base.c_str());
  return figures;
}

// --- the real watcher

struct Watcher {
  pid_t pid = -1;
  std::string logPath;
};

Watcher startWatcher(const std::string& program, const std::string& dir, const std::string& base) {
  Watcher watcher;
  fs::create_directories(dir);
  std::string config = dir + "/sentrel.cfg";
  std::ofstream(config) << "BaseMonitorDir=" << base << "\n";
  watcher.logPath = dir + "/sentrel.log";
  std::vector<std::string> args = {program, "--config=" + config, "--state-dir=" + dir, "--log-file=" + watcher.logPath};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  watcher.pid = fork();
  if (watcher.pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return watcher;
}

bool logHas(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// CPU time of every thread of the process, from the scheduler's nanoseconds.
double cpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns / 1e9;
  }
  return total;
}

long statusKb(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// --- the players: a loopback server on every address that notes when each
// address gets its first request

int listenOn(const std::string& address, std::string* error) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(80);
  inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 16) != 0) {
    *error = address + ":80: " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

class Players {
 public:
  bool listen(const std::vector<std::string>& addresses, std::string* error) {
    for (const std::string& address : addresses) {
      int fd = listenOn(address, error);
      if (fd < 0) return false;
      listeners_.push_back({fd, address});
    }
    thread_ = std::thread([this] { serve(); });
    return true;
  }
  ~Players() {
    ending_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& listener : listeners_) close(listener.first);
  }
  /// When address got its first request; false when none came within timeoutMs.
  bool firstRequest(const std::string& address, int timeoutMs, Steady::time_point* at) {
    Steady::time_point until = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (Steady::now() < until) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = first_.find(address);
        if (found != first_.end()) {
          *at = found->second;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

 private:
  void serve() {
    std::vector<pollfd> fds;
    for (auto& listener : listeners_) fds.push_back({listener.first, POLLIN, 0});
    while (!ending_) {
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) != 0) answer(fds[i].fd, listeners_[i].second);
      }
    }
  }
  // Notes the moment the request line is in, then answers as a player would.
  void answer(int listener, const std::string& address) {
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    timeval limit{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      if (request.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        first_.emplace(address, Steady::now());
      }
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const char reply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nOK\r\n";
    send(connection, reply, sizeof reply - 1, MSG_NOSIGNAL);
    close(connection);
  }

  std::vector<std::pair<int, std::string>> listeners_;
  std::map<std::string, Steady::time_point> first_;
  std::mutex mutex_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

// The floor of detection: a bare inotify watch of a folder of files named after
// addresses; an open of one makes one request to that address.
class BareReactor {
 public:
  explicit BareReactor(const std::string& dir) : fd_(inotify_init1(IN_CLOEXEC)) {
    inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
    thread_ = std::thread([this] { run(); });
  }
  ~BareReactor() {
    ending_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }

 private:
  void run() {
    alignas(inotify_event) char buffer[4096];
    while (!ending_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) request(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  static void request(const std::string& address) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(80);
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
      const char line[] = "GET /apicmd.asp?cmd=stop HTTP/1.0\r\n\r\n";
      send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
      char reply[256];
      while (recv(fd, reply, sizeof reply, 0) > 0) {
      }
    }
    close(fd);
  }

  int fd_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

// A player's read of its trigger: open, read, close.
void readTrigger(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  char buffer[256];
  if (fd >= 0) {
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
  }
}

struct Latency {
  std::vector<double> ms;
  int missed = 0;
  double median() const { return ms.empty() ? 0 : medianOf(ms); }
  double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void measureOnce(Players& players, const std::string& trigger, const std::string& address, Latency* latency,
                 int timeoutMs = 3000) {
  Steady::time_point read = Steady::now();
  readTrigger(trigger);
  Steady::time_point answered;
  if (players.firstRequest(address, timeoutMs, &answered)) {
    latency->ms.push_back(millisecondsBetween(read, answered));
  } else {
    ++latency->missed;
  }
}

// --- the Windows watcher under Wine

struct WineWatcher {
  pid_t pid = -1;  // the wine launcher
  std::string prefix;
  std::string logPath;
};

// A program started with standard input and output on /dev/null and extra
// variables added to the environment; its process id.
pid_t startProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& variable : env) putenv(strdup(variable.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(strdup(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::string windowsPath(const std::string& path) {
  std::string text = "Z:" + path;
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::vector<std::string> wineEnvironment(const std::string& prefix, const std::string& display) {
  return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "TZ=UTC", "DISPLAY=" + display};
}

// sentrel.exe copied into a program folder of its own, its settings beside it,
// started in a fresh Wine prefix whose server serves it alone.
WineWatcher startWineWatcher(const std::string& exe, const std::string& dir, const std::string& base,
                             const std::string& display) {
  WineWatcher watcher;
  fs::create_directories(dir + "/program");
  fs::copy_file(exe, dir + "/program/sentrel.exe", fs::copy_options::overwrite_existing);
  std::ofstream(dir + "/program/sentrel.cfg") << "BaseMonitorDir=" << windowsPath(base) << "\r\n";
  watcher.logPath = dir + "/program/sentrel.log";
  watcher.prefix = dir + "/prefix";
  std::string makePrefix = "bash '" SOURCE_DIR "/tests/windows/run_prefix.sh' '" + watcher.prefix + "' >/dev/null";
  if (std::system(makePrefix.c_str()) != 0) std::printf("(no Wine prefix made in %s)\n", watcher.prefix.c_str());
  watcher.pid = startProgram({"wine", dir + "/program/sentrel.exe"}, wineEnvironment(watcher.prefix, display));
  return watcher;
}

// The processes of a Wine prefix whose name (comm) is one of names.
std::vector<pid_t> processesOf(const std::string& prefix, const std::vector<std::string>& names) {
  std::vector<pid_t> found;
  std::string mark = "WINEPREFIX=" + prefix;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm;
    std::getline(std::ifstream(entry.path() / "comm"), comm);
    if (std::find(names.begin(), names.end(), comm) == names.end()) continue;
    std::ifstream environ(entry.path() / "environ");
    std::string variable;
    while (std::getline(environ, variable, '\0')) {
      if (variable == mark) {
        found.push_back(std::stoi(name));
        break;
      }
    }
  }
  return found;
}

double cpuSecondsOf(const std::vector<pid_t>& pids) {
  double total = 0;
  for (pid_t pid : pids) total += cpuSeconds(pid);
  return total;
}

// A private X display (the watcher's hidden window needs one); its name.
std::string startDisplay(const std::string& dir, pid_t* pid) {
  std::string file = dir + "/display";
  std::string command = "Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>'" + file + "' >/dev/null 2>&1 & echo $!";
  FILE* started = popen(command.c_str(), "r");
  if (started == nullptr || std::fscanf(started, "%d", pid) != 1) *pid = -1;
  if (started != nullptr) pclose(started);
  for (int i = 0; i < 200; ++i) {
    std::string number;
    std::getline(std::ifstream(file), number);
    if (!number.empty()) return ":" + number;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::string();
}

bool waitForLoop(const std::string& logPath, Steady::time_point since) {
  while (!logHas(logPath, "[monitorFiles] Entering monitoring loop")) {
    if (millisecondsBetween(since, Steady::now()) > 300000) {
      std::printf("a watcher did not start (log %s)\n", logPath.c_str());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int runBesideWindows(const std::string& windowsBin, double window) {
  const int sizes[] = {4, 1000, 10000};
  std::string bin = fs::path(platform::executablePath()).parent_path().string();
  std::string exe = fs::absolute(windowsBin + "/sentrel.exe").string();
  if (!fs::exists(exe)) {
    std::printf("no %s: scripts/build-windows.sh makes it\n", exe.c_str());
    return 1;
  }
  testing_support::TempDir dir;
  pid_t displayPid = -1;
  std::string display = startDisplay(dir.path(), &displayPid);
  if (display.empty()) {
    std::printf("Xvfb did not start: apt-get install xvfb\n");
    return 1;
  }
  std::printf("Building the trees and the Wine prefixes...\n");
  std::fflush(stdout);
  std::vector<Tree> linuxTrees, wineTrees;
  int firstAddress = 2;
  for (int n : sizes) {
    linuxTrees.push_back(buildTree(dir.file("linux" + std::to_string(n)), n, firstAddress));
    firstAddress += kTriggers;
    wineTrees.push_back(buildTree(dir.file("wine" + std::to_string(n)), n, firstAddress));
    firstAddress += kTriggers;
  }
  std::vector<Watcher> linux;
  std::vector<WineWatcher> wine;
  for (std::size_t i = 0; i < linuxTrees.size(); ++i) {
    linux.push_back(startWatcher(bin + "/sentrel", dir.file("linux-state" + std::to_string(i)), linuxTrees[i].base));
    wine.push_back(startWineWatcher(exe, dir.file("wine-state" + std::to_string(i)), wineTrees[i].base, display));
  }
  Steady::time_point started = Steady::now();
  bool up = true;
  for (const Watcher& watcher : linux) up = up && waitForLoop(watcher.logPath, started);
  for (const WineWatcher& watcher : wine) up = up && waitForLoop(watcher.logPath, started);
  std::vector<std::vector<pid_t>> winePids;
  for (const WineWatcher& watcher : wine) winePids.push_back(processesOf(watcher.prefix, {"sentrel.exe", "wineserver"}));

  std::vector<double> linuxCpu(linux.size()), wineCpu(wine.size());
  std::vector<Latency> linuxLatency(linux.size()), wineLatency(wine.size());
  Players players;
  std::string error;
  bool served = false;
  if (up) {
    // A settled start: the baseline's own work is over.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("At rest for %.0f s...\n", window);
    std::fflush(stdout);
    std::vector<double> linuxBefore, wineBefore;
    for (const Watcher& watcher : linux) linuxBefore.push_back(cpuSeconds(watcher.pid));
    for (const auto& pids : winePids) wineBefore.push_back(cpuSecondsOf(pids));
    Steady::time_point windowStart = Steady::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(window));
    double seconds = millisecondsBetween(windowStart, Steady::now()) / 1000;
    for (std::size_t i = 0; i < linux.size(); ++i) {
      linuxCpu[i] = (cpuSeconds(linux[i].pid) - linuxBefore[i]) / seconds;
      wineCpu[i] = (cpuSecondsOf(winePids[i]) - wineBefore[i]) / seconds;
    }
    std::vector<std::string> addresses;
    for (const Tree& tree : linuxTrees) addresses.insert(addresses.end(), tree.players.begin(), tree.players.end());
    for (const Tree& tree : wineTrees) addresses.insert(addresses.end(), tree.players.begin(), tree.players.end());
    served = players.listen(addresses, &error);
    if (served) {
      std::printf("Reading the triggers...\n");
      std::fflush(stdout);
      std::mt19937 random(7);
      for (int t = 0; t < kTriggers; ++t) {
        for (std::size_t i = 0; i < linuxTrees.size(); ++i) {
          for (auto* pair : {&linuxTrees, &wineTrees}) {
            const Tree& tree = (*pair)[i];
            if (t >= static_cast<int>(tree.players.size())) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 200));
            const std::string& player = tree.players[t];
            measureOnce(players, tree.base + "/" + player + "/" + kTrigger, player,
                        pair == &linuxTrees ? &linuxLatency[i] : &wineLatency[i], 20000);
          }
        }
      }
    }
  }
  for (const Watcher& watcher : linux) kill(watcher.pid, SIGTERM);
  for (const Watcher& watcher : linux) waitpid(watcher.pid, nullptr, 0);
  for (const WineWatcher& watcher : wine) {
    std::string end = "WINEPREFIX='" + watcher.prefix + "' wineserver -k 2>/dev/null";
    if (std::system(end.c_str()) != 0) {
    }
    waitpid(watcher.pid, nullptr, 0);
  }
  if (displayPid > 0) kill(displayPid, SIGTERM);
  if (!up) return 1;

  const core::Settings defaults;
  std::printf("\nsentrel.exe under Wine beside sentrel on Linux, default settings (AccessTimePollInterval %d ms)\n",
              defaults.AccessTimePollInterval);
  std::printf("CPU over %.0f s at rest, %% of a core (Wine: sentrel.exe and its wineserver); read of a trigger ->\n"
              "first request to its player, median / max ms (triggers read: up to %d per watcher)\n",
              window, kTriggers);
  std::printf("%8s  %12s  %12s  %16s  %16s  %7s\n", "files", "Wine % core", "Linux % core", "Wine med/max",
              "Linux med/max", "missed");
  for (std::size_t i = 0; i < linux.size(); ++i) {
    char wineMs[64], linuxMs[64];
    std::snprintf(wineMs, sizeof wineMs, "%.1f / %.1f", wineLatency[i].median(), wineLatency[i].max());
    std::snprintf(linuxMs, sizeof linuxMs, "%.1f / %.1f", linuxLatency[i].median(), linuxLatency[i].max());
    std::printf("%8d  %12.2f  %12.3f  %16s  %16s  %7d\n", wineTrees[i].files, wineCpu[i] * 100, linuxCpu[i] * 100,
                served ? wineMs : "-", served ? linuxMs : "-", wineLatency[i].missed + linuxLatency[i].missed);
  }
  if (!served) {
    std::printf("no detection figures: cannot listen on %s (needs root or CAP_NET_BIND_SERVICE)\n", error.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--windows=", 10) == 0) {
    return runBesideWindows(argv[1] + 10, argc > 2 ? std::atof(argv[2]) : 20);
  }
  const core::Settings defaults;
  double interval = defaults.AccessTimeFullPassInterval / 1000.0;
  double window = argc > 1 ? std::atof(argv[1]) : 2 * interval;
  std::string bin = fs::path(platform::executablePath()).parent_path().string();
  testing_support::TempDir dir;

  std::printf("Building the trees...\n");
  std::fflush(stdout);
  std::vector<Tree> trees;
  int firstAddress = 2;
  for (int n : kSizes) {
    trees.push_back(buildTree(dir.file("files" + std::to_string(n)), n, firstAddress));
    firstAddress += kTriggers;
  }
  std::vector<PassFigures> passes;
  for (const Tree& tree : trees) passes.push_back(measurePass(tree));

  // The watchers, and one of no files for the memory floor.
  fs::create_directories(dir.file("empty"));
  std::vector<Watcher> watchers;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    watchers.push_back(startWatcher(bin + "/sentrel", dir.file("state" + std::to_string(i)), trees[i].base));
  }
  Watcher empty = startWatcher(bin + "/sentrel", dir.file("state-empty"), dir.file("empty"));
  std::vector<Watcher> all = watchers;
  all.push_back(empty);
  Steady::time_point ready = Steady::now();
  for (const Watcher& watcher : all) {
    while (!logHas(watcher.logPath, "[monitorFiles] Entering monitoring loop")) {
      if (millisecondsBetween(ready, Steady::now()) > 120000) {
        std::printf("a watcher did not start (log %s)\n", watcher.logPath.c_str());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The window starts half a safety interval after the baseline, so that it
  // holds as many safety passes as it spans intervals.
  std::printf("At rest for %.0f s (from %.0f s after the start)...\n", window, interval / 2);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::duration<double>(interval / 2));
  std::vector<double> cpuBefore;
  for (const Watcher& watcher : watchers) cpuBefore.push_back(cpuSeconds(watcher.pid));
  Steady::time_point windowStart = Steady::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(window));
  double seconds = millisecondsBetween(windowStart, Steady::now()) / 1000;
  std::vector<double> cpu;
  for (std::size_t i = 0; i < watchers.size(); ++i) cpu.push_back((cpuSeconds(watchers[i].pid) - cpuBefore[i]) / seconds);
  double emptyMb = statusKb(empty.pid, "VmRSS") / 1024.0;

  // Detection: each watcher's triggers and the floor's, in turn.
  std::vector<std::string> addresses;
  for (const Tree& tree : trees) addresses.insert(addresses.end(), tree.players.begin(), tree.players.end());
  std::string floorDir = dir.file("floor");
  fs::create_directories(floorDir);
  std::vector<std::string> floorAddresses;
  for (int i = 0; i < kTriggers; ++i) {
    floorAddresses.push_back(addressOf(firstAddress + i));
    std::ofstream(floorDir + "/" + floorAddresses.back()) << "please wait.wav\r\n";
  }
  addresses.insert(addresses.end(), floorAddresses.begin(), floorAddresses.end());
  Players players;
  std::string error;
  std::vector<Latency> latency(trees.size());
  Latency floor;
  bool served = players.listen(addresses, &error);
  if (served) {
    std::printf("Reading the triggers...\n");
    std::fflush(stdout);
    BareReactor reactor(floorDir);
    std::mt19937 random(7);
    for (int i = 0; i < kTriggers; ++i) {
      for (std::size_t t = 0; t < trees.size(); ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 200));
        const std::string& player = trees[t].players[i];
        measureOnce(players, trees[t].base + "/" + player + "/" + kTrigger, player, &latency[t]);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 200));
      measureOnce(players, floorDir + "/" + floorAddresses[i], floorAddresses[i], &floor);
    }
  }
  std::vector<long> peakKb, nowKb;
  for (const Watcher& watcher : watchers) {
    peakKb.push_back(statusKb(watcher.pid, "VmHWM"));
    nowKb.push_back(statusKb(watcher.pid, "VmRSS"));
  }
  for (const Watcher& watcher : all) kill(watcher.pid, SIGTERM);
  for (const Watcher& watcher : all) waitpid(watcher.pid, nullptr, 0);

  std::printf("\nsentrel at rest with its defaults (AccessTimePollInterval %d ms, AccessTimeFullPassInterval %d ms)\n",
              defaults.AccessTimePollInterval, defaults.AccessTimeFullPassInterval);
  std::printf("CPU over %.0f s; floor: one bare stat sweep of the files every %.0f s\n", seconds, interval);
  std::printf("%8s  %10s  %10s  %8s\n", "files", "% of core", "floor %", "ratio");
  for (std::size_t i = 0; i < trees.size(); ++i) {
    double floorShare = passes[i].statMs / 1000 / interval;
    std::printf("%8d  %10.3f  %10.3f  %8.2f\n", trees[i].files, cpu[i] * 100, floorShare * 100, cpu[i] / floorShare);
  }
  std::printf("\nmemory; floor: a watcher of no files (%.1f MB) and the bytes of the paths\n", emptyMb);
  std::printf("%8s  %10s  %10s  %10s  %8s  %10s\n", "files", "peak MB", "now MB", "floor MB", "ratio", "table MB");
  for (std::size_t i = 0; i < trees.size(); ++i) {
    double floorMb = emptyMb + trees[i].pathBytes / 1048576.0;
    std::printf("%8d  %10.1f  %10.1f  %10.1f  %8.2f  %10.1f\n", trees[i].files, peakKb[i] / 1024.0, nowKb[i] / 1024.0,
                floorMb, peakKb[i] / 1024.0 / floorMb, passes[i].tableMb);
  }
  if (served) {
    std::printf("\nread of a trigger -> first request to its player, %d triggers each; floor: a bare inotify watch\n"
                "that makes one request (median %.2f ms, max %.2f ms)\n",
                kTriggers, floor.median(), floor.max());
    std::printf("%8s  %10s  %10s  %10s  %10s  %7s\n", "files", "median ms", "max ms", "ratio med", "ratio max",
                "missed");
    for (std::size_t i = 0; i < trees.size(); ++i) {
      std::printf("%8d  %10.2f  %10.2f  %10.1f  %10.1f  %7d\n", trees[i].files, latency[i].median(), latency[i].max(),
                  latency[i].median() / floor.median(), latency[i].max() / floor.max(), latency[i].missed);
    }
  } else {
    std::printf("\nno detection figures: cannot listen on %s (needs root or CAP_NET_BIND_SERVICE)\n", error.c_str());
  }
  std::printf("\none full pass (in this process) against a bare stat loop over the same files, median of %d\n",
              kRounds);
  std::printf("%8s  %10s  %10s  %8s\n", "files", "pass ms", "stat ms", "ratio");
  for (std::size_t i = 0; i < trees.size(); ++i) {
    std::printf("%8d  %10.2f  %10.2f  %8.2f\n", trees[i].files, passes[i].passMs, passes[i].statMs,
                passes[i].passMs / passes[i].statMs);
  }
  return 0;
}
