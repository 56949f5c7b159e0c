// scripted_player: a player's HTTP side that answers every request the same way,
// as its command line says, and writes the request line of each request it gets
// to a file. The end-to-end tests use it for the players that misbehave: one
// that never answers, one that answers a byte at a time, one that floods, one
// that refuses, one whose status is always the same.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/network.h"

namespace {

const char kUsage[] =
    "usage: scripted_player --address A [--port P] [--requests FILE] [--ready-file FILE]\n"
    "                       (--reply FILE | --hang | --trickle MS | --flood BYTES)\n"
    "  --reply FILE   answer every request with the bytes of FILE, then close\n"
    "  --hang         take the request and never answer\n"
    "  --trickle MS   answer one byte every MS milliseconds, without end\n"
    "  --flood BYTES  answer 200 OK and BYTES bytes of text, then close\n";

const char kOkHead[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

enum class Mode { kReply, kHang, kTrickle, kFlood };

// Filled by parse() before the listener opens, then read by the connections' threads without a
// lock, so it must not change after that.
struct Options {
  std::string address;
  int port = 80;
  std::string requestsFile;
  std::string readyFile;
  Mode mode = Mode::kReply;
  // A bare 200 head without a body, sent when the command line names no mode.
  std::string reply = kOkHead;
  long number = 0;  // milliseconds of --trickle, bytes of --flood
};

// False for an unknown option, one that lacks its value, a --reply file that cannot be read, or no
// address. When several modes are given, the last one counts.
bool parse(int argc, char** argv, Options* options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // The one option without a value, so it comes before the test for a next argument, which would
    // refuse a trailing --hang.
    if (name == "--hang") {
      options->mode = Mode::kHang;
      continue;
    }
    if (i + 1 >= args.size()) return false;
    const std::string& value = args[++i];
    if (name == "--address") {
      options->address = value;
    } else if (name == "--port") {
      options->port = std::atoi(value.c_str());
    } else if (name == "--requests") {
      options->requestsFile = value;
    } else if (name == "--ready-file") {
      options->readyFile = value;
    } else if (name == "--reply") {
      options->mode = Mode::kReply;
      if (!platform::systemFileSystem().readFile(value, &options->reply)) return false;
    } else if (name == "--trickle" || name == "--flood") {
      options->mode = name == "--trickle" ? Mode::kTrickle : Mode::kFlood;
      options->number = std::atol(value.c_str());
    } else {
      return false;
    }
  }
  return !options->address.empty();
}

// Each connection has its own thread; the lock lets them append to the requests file one at a
// time.
std::mutex requestsMutex;

void recordRequest(const Options& options, const std::string& head) {
  if (options.requestsFile.empty()) return;
  std::lock_guard<std::mutex> lock(requestsMutex);
  // Without a CR LF in the head, find() gives npos and substr() takes the whole text.
  platform::systemFileSystem().appendToFile(options.requestsFile, head.substr(0, head.find("\r\n")) + "\n");
}

// The request's head, up to its empty line; what came when the client stopped.
std::string readHead(platform::TcpSocket& connection) {
  std::string head;
  char byte = 0;
  // The limit of 8192 bytes ends a head that never closes, and the test for 4 bytes keeps
  // head.size() - 4 from wrapping around.
  while (head.size() < 8192 && (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)) {
    if (connection.receive(&byte, 1, 10000).status != platform::NetStatus::kOk) break;
    head += byte;
  }
  return head;
}

// A send may take only part of the data, so each round goes on from the bytes already sent. False
// tells trickle() and flood() to stop; part of the data may have gone out by then.
bool sendAll(platform::TcpSocket& connection, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    platform::NetResult result = connection.send(data.data() + sent, data.size() - sent, 10000);
    if (result.status != platform::NetStatus::kOk) return false;
    sent += result.bytes;
  }
  return true;
}

// Keeps the connection open, unanswered, until the client gives up.
void hang(platform::TcpSocket& connection) {
  char buffer[256];
  for (;;) {
    // Bytes that the client still sends are read and dropped; only a closed or failed connection
    // ends the loop.
    platform::NetStatus status = connection.receive(buffer, sizeof buffer, 60000).status;
    if (status == platform::NetStatus::kClosed || status == platform::NetStatus::kFailed) return;
  }
}

void trickle(platform::TcpSocket& connection, long ms) {
  std::string text = std::string(kOkHead) + "SourceID=";
  // Sends the head and the start of a body line, then an x each time, so that line never ends. The
  // loop has no other way out than a failed send.
  for (std::size_t i = 0;; ++i) {
    char byte = i < text.size() ? text[i] : 'x';
    if (!sendAll(connection, std::string(1, byte))) return;
    platform::systemClock().sleep(static_cast<std::uint32_t>(ms));
  }
}

void flood(platform::TcpSocket& connection, long bytes) {
  if (!sendAll(connection, kOkHead)) return;
  // 62 letters and CR LF make 64 bytes, so 1024 lines fill the block to exactly 65536.
  const std::string line = std::string(62, 'x') + "\r\n";
  std::string block;
  while (block.size() < 65536) block += line;
  // Counts down by whole blocks and cuts the last one. For 100000 bytes, the first round sends
  // 65536 and leaves 34464; the second sends those, and left drops to -31072, which ends the loop.
  // The head is not part of the count, and 0 bytes sends the head alone.
  for (long left = bytes; left > 0; left -= static_cast<long>(block.size())) {
    if (!sendAll(connection, block.substr(0, static_cast<std::size_t>(std::min<long>(left, block.size()))))) return;
  }
}

void serve(const Options& options, std::unique_ptr<platform::TcpSocket> connection) {
  std::string head = readHead(*connection);
  // A client that leaves without sending a byte is neither recorded nor answered.
  if (head.empty()) return;
  // Recorded before the answer, so a test that has received a reply can look for its request in
  // the file, and a request that is never answered is noted too.
  recordRequest(options, head);
  switch (options.mode) {
    case Mode::kReply:
      sendAll(*connection, options.reply);
      break;
    case Mode::kHang:
      hang(*connection);
      break;
    case Mode::kTrickle:
      trickle(*connection, options.number);
      break;
    case Mode::kFlood:
      flood(*connection, options.number);
      break;
  }
  connection->close();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  platform::Network& network = platform::systemNetwork();
  network.startup();
  platform::HostLookup where = network.lookupHost(options.address);
  int error = 0;
  std::unique_ptr<platform::TcpListener> listener;
  if (where.found && !where.addresses.empty()) {
    listener = network.listenTcp(where.addresses.front(), static_cast<std::uint16_t>(options.port), &error);
  }
  if (listener == nullptr) {
    std::fprintf(stderr, "scripted_player: cannot listen on %s:%d: %s\n", options.address.c_str(), options.port,
                 network.errorText(error).c_str());
    return 1;
  }
  // Written only once the listener is open, so whoever waits for this file can connect as soon as
  // it appears.
  if (!options.readyFile.empty()) platform::systemFileSystem().writeFile(options.readyFile, "ready\n");
  for (;;) {
    std::unique_ptr<platform::TcpSocket> connection;
    // A round without a connection just starts the next; the loop has no end, and the program runs
    // until it is stopped from outside.
    if (listener->accept(1000, &connection).status != platform::NetStatus::kOk) continue;
    // std::thread copies its arguments unless they are wrapped, so cref() shares the one Options.
    // It outlives the detached threads' use of it because main() does not leave this loop.
    std::thread(serve, std::cref(options), std::move(connection)).detach();
  }
}
