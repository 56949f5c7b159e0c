// atsim: a simulated network music player for tests, demos and anyone without
// the hardware.

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/command_line.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/network.h"
#include "tools/atsim/api_pages.h"
#include "tools/atsim/control.h"
#include "tools/atsim/http_server.h"
#include "tools/atsim/options.h"
#include "tools/atsim/player.h"
#include "tools/atsim/shares.h"

namespace {

std::mutex logMutex;

void logLine(const std::string& name, const std::string& line) {
  std::lock_guard<std::mutex> lock(logMutex);
  std::fprintf(stderr, "atsim[%s] %s\n", name.c_str(), line.c_str());
  std::fflush(stderr);
}

// Binds server to address:port; false (logged) when the address does not resolve
// or cannot be bound.
bool listenOn(platform::Network& network, atsim::HttpServer& server, const std::string& address, int port,
              const std::string& name) {
  platform::HostLookup where = network.lookupHost(address);
  std::string error = "cannot resolve";
  if (where.found && !where.addresses.empty() &&
      server.listen(where.addresses.front(), static_cast<std::uint16_t>(port), &error)) {
    logLine(name, "listening on " + address + ":" + std::to_string(server.port()));
    return true;
  }
  logLine(name, "cannot listen on " + address + ":" + std::to_string(port) + ": " + error);
  return false;
}

// Serves the control commands of standard input on a thread of its own until the
// input ends; a closed or empty input (/dev/null) simply ends the thread. The thread
// may still wait for a line when the player stops, so it reaches the control only
// through this reader, which forgets the control when it goes: a later line is dropped.
class StandardInputReader {
 public:
  explicit StandardInputReader(atsim::Control& control) : shared_(std::make_shared<Shared>()) {
    shared_->control = &control;
    std::thread([shared = shared_] { serve(*shared); }).detach();
  }
  ~StandardInputReader() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->control = nullptr;
  }
  StandardInputReader(const StandardInputReader&) = delete;
  StandardInputReader& operator=(const StandardInputReader&) = delete;

 private:
  struct Shared {
    std::mutex mutex;
    atsim::Control* control = nullptr;
  };

  static void serve(Shared& shared) {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard<std::mutex> lock(shared.mutex);
      if (shared.control == nullptr) return;
      std::string output = shared.control->runLine(line);
      std::lock_guard<std::mutex> logLock(logMutex);
      std::fputs(output.c_str(), stdout);
      std::fflush(stdout);
    }
  }

  std::shared_ptr<Shared> shared_;
};

int run(const atsim::Options& options, platform::EventLoop& loop) {
  platform::Network& network = platform::systemNetwork();
  platform::FileSystem& files = platform::systemFileSystem();
  atsim::ShareMap shares(files);
  for (const std::string& share : options.shares) {
    if (shares.addOption(share)) continue;
    logLine(options.name, "bad --share " + share + " (expected \\\\HOST\\SHARE=/folder)");
    return 2;
  }
  atsim::CodePage codePage;
  if (!codePage.set(options.codePage)) {
    logLine(options.name, "unknown --code-page " + options.codePage + " (iconv --list names the known ones)");
    return 2;
  }
  shares.setCodePage(codePage);
  atsim::Player player(shares, files, platform::systemClock());
  atsim::ApiPages api(player, options.password, [&](const std::string& line) { logLine(options.name, line); });
  atsim::HttpServer apiServer(network, [&](const atsim::HttpRequest& r) { return api.handle(r); });
  atsim::Control control(player, shares, [&loop] { loop.post(platform::Request::kClose); });
  atsim::HttpServer controlServer(network, [&](const atsim::HttpRequest& r) { return control.handle(r); });

  if (!listenOn(network, apiServer, options.address, options.port, options.name)) return 1;
  bool controlled = options.controlPort >= 0;
  std::string controlAddress = options.controlAddress.empty() ? options.address : options.controlAddress;
  if (controlled && !listenOn(network, controlServer, controlAddress, options.controlPort, options.name)) return 1;
  apiServer.start();
  if (controlled) controlServer.start();
  if (!options.readyFile.empty())
    files.writeFile(options.readyFile, "api=" + std::to_string(apiServer.port()) + "\ncontrol=" +
                                           std::to_string(controlled ? controlServer.port() : 0) + "\n");
  StandardInputReader input(control);

  loop.run([&loop](platform::Request request) {
    if (request == platform::Request::kClose) loop.quit(0);
  });
  logLine(options.name, "stopping");
  apiServer.stop();
  controlServer.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: the loop takes SIGINT and SIGTERM for every thread made later.
  std::unique_ptr<platform::EventLoop> loop = platform::createEventLoop();
  atsim::Options options;
  std::string error;
  if (!atsim::parseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    return core::usageError(std::cerr, "atsim", error, atsim::kUsage);
  }
  if (options.help || options.version) {
    std::cout << (options.help ? atsim::kUsage : core::versionText("atsim"));
    return 0;
  }
  platform::Network& network = platform::systemNetwork();
  if (int code = network.startup()) {
    std::fprintf(stderr, "atsim: socket library did not start: %s\n", network.errorText(code).c_str());
    return 1;
  }
  int result = run(options, *loop);
  network.cleanup();
  return result;
}
