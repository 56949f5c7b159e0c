#include "atlink/http_client.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/context.h"
#include "platform/clock.h"
#include "platform/network.h"

namespace atlink {
namespace {

// What to do, after the lines that say a player could not be reached: the
// player is named by its folder below BaseMonitorDir.
const char kResolveHint[] = "; name the player's folder after its address or a host name this PC resolves";
const char kConnectHint[] = "; check that the player is on and has that address";

// The one area of a call: it holds each reply piece and the terminator behind it.
constexpr std::size_t kRequestAreaSize = kMostRequestCharacters + 1;

std::string composeRequest(const std::string& path, const std::string& user, const std::string& password) {
  std::string request = "GET " + path + " HTTP/1.0\r\nAccept: */*\r\n";
  if (!user.empty() || !password.empty()) {
    std::string credentials = user + ":" + password;
    request += "Authorization: Basic " + base64Encode(credentials.data(), credentials.size()) + "\r\n";
  }
  return request + "\r\n";
}

// One exchange under way: where it goes and how much of its time limit is left.
class Exchange {
 public:
  Exchange(core::WatcherContext& ctx, const std::string& host, int port, HttpCall& call)
      : ctx(ctx), host(host), port(port), call_(call), start_(ctx.clock.ticks()) {}

  // Milliseconds left of the limit; 0 once it has run out.
  std::uint32_t msLeft() const {
    std::uint32_t spent = ctx.clock.ticks() - start_;
    return spent >= call_.limitMs ? 0 : call_.limitMs - spent;
  }
  std::uint32_t limitMs() const { return call_.limitMs; }
  void markTimedOut() { call_.timedOut = true; }
  std::string errorText(int error) const { return ctx.network.errorText(error); }

  core::WatcherContext& ctx;
  const std::string& host;
  const int port;

 private:
  HttpCall& call_;
  const std::uint32_t start_;
};

// A time limit that has run out, as the socket calls report it.
platform::NetResult outOfTime() { return platform::NetResult{platform::NetStatus::kTimedOut, 0, 0}; }

// Sends all of request, calling send again for whatever a call did not take.
bool sendRequest(Exchange& x, platform::TcpSocket& socket, const std::string& request) {
  std::size_t sent = 0;
  while (sent < request.size()) {
    std::uint32_t left = x.msLeft();
    platform::NetResult result =
        left == 0 ? outOfTime() : socket.send(request.data() + sent, request.size() - sent, left);
    if (result.status == platform::NetStatus::kTimedOut) {
      x.markTimedOut();
      core::logError(x.ctx, "[httpRequest] send() to %s port %d timed out: the request was not taken within %u ms.",
                     x.host.c_str(), x.port, static_cast<unsigned>(x.limitMs()));
      return false;
    }
    if (result.status != platform::NetStatus::kOk || result.bytes == 0) {
      core::logError(x.ctx, "[httpRequest] send() to %s port %d failed, error %d (%s).", x.host.c_str(), x.port,
                     result.error, x.errorText(result.error).c_str());
      return false;
    }
    sent += result.bytes;
  }
  return true;
}

// Appends at most most characters of piece to the text in output, stopping at a
// NUL byte of the piece, and terminates it. *stored is the text's length.
void appendText(char* output, std::size_t* stored, const char* piece, std::size_t most) {
  std::size_t length = strnlen(piece, most);
  std::memcpy(output + *stored, piece, length);
  *stored += length;
  output[*stored] = '\0';
}

// The reply as it is stored: the count of every byte received (kept wider than
// the int result so that it never overflows) and the text kept of them.
struct ReplyStore {
  char* output;
  int size;
  std::int64_t count = 0;
  std::size_t stored = 0;

  // Stores one received piece of n bytes, terminated in area.
  void add(const char* area, std::size_t n) {
    std::int64_t room = size - 1 - count;
    if (room > 0) appendText(output, &stored, area, std::min<std::size_t>(n, static_cast<std::size_t>(room)));
    count += static_cast<std::int64_t>(n);
  }
  // Bytes that did not fit into output: those past its size - 1 characters.
  std::int64_t leftOut() const { return count >= size ? count - (size - 1) : 0; }
};

// One line for a reply too large for its area, however long it was and however
// it ended: a flooding player must not flood the log.
void reportLeftOut(Exchange& x, const ReplyStore& reply) {
  if (reply.leftOut() == 0) return;
  core::logMessage(x.ctx,
                   "[httpRequest] Warning - more data was received than could be stored in the output buffer "
                   "(%lld bytes from %s did not fit)",
                   static_cast<long long>(reply.leftOut()), x.host.c_str());
}

// Receives pieces until the player closes, a receive fails or the limit runs out.
int receivePieces(Exchange& x, platform::TcpSocket& socket, ReplyStore& reply) {
  char area[kRequestAreaSize];
  for (;;) {
    std::uint32_t left = x.msLeft();
    platform::NetResult piece = left == 0 ? outOfTime() : socket.receive(area, kRequestAreaSize - 1, left);
    if (piece.status == platform::NetStatus::kClosed) {
      return static_cast<int>(std::min<std::int64_t>(reply.count, INT_MAX));
    }
    if (piece.status == platform::NetStatus::kTimedOut) {
      x.markTimedOut();
      core::logError(x.ctx, "[httpRequest] recv() from %s port %d timed out: the reply did not end within %u ms.",
                     x.host.c_str(), x.port, static_cast<unsigned>(x.limitMs()));
      return -1;
    }
    if (piece.status != platform::NetStatus::kOk) {
      core::logError(x.ctx, "[httpRequest] recv() from %s port %d failed, error %d (%s).", x.host.c_str(), x.port,
                     piece.error, x.errorText(piece.error).c_str());
      return -1;
    }
    area[piece.bytes] = '\0';
    reply.add(area, piece.bytes);
  }
}

int receiveReply(Exchange& x, platform::TcpSocket& socket, char* output, int size) {
  ReplyStore reply{output, size};
  int result = receivePieces(x, socket, reply);
  reportLeftOut(x, reply);
  return result;
}

// Creates and connects the socket; null when either failed (logged).
std::unique_ptr<platform::TcpSocket> openConnection(Exchange& x, std::uint32_t address) {
  int error = 0;
  std::unique_ptr<platform::TcpSocket> socket = x.ctx.network.createTcpSocket(&error);
  if (socket == nullptr) {
    core::logMessage(x.ctx, "[httpRequest] ERR: Unable to allocate socket, error %d (%s)", error,
                     x.errorText(error).c_str());
    return nullptr;
  }
  std::uint32_t left = x.msLeft();
  platform::NetResult connected =
      left == 0 ? outOfTime() : socket->connect(address, static_cast<std::uint16_t>(x.port), left);
  if (connected.status == platform::NetStatus::kTimedOut) {
    x.markTimedOut();
    core::logMessage(x.ctx, "[httpRequest] ERR: Unable to connect to %s port %d, no connection within %u ms%s",
                     x.host.c_str(), x.port, static_cast<unsigned>(x.limitMs()), kConnectHint);
    return nullptr;
  }
  if (connected.status != platform::NetStatus::kOk) {
    core::logMessage(x.ctx, "[httpRequest] ERR: Unable to connect to %s port %d, error %d (%s)%s", x.host.c_str(),
                     x.port, connected.error, x.errorText(connected.error).c_str(), kConnectHint);
    return nullptr;
  }
  return socket;
}

}  // namespace

std::uint32_t resolveHostname(core::WatcherContext& ctx, const std::string& host, std::uint32_t timeoutMs,
                              bool* timedOut) {
  platform::HostLookup found = ctx.network.lookupHostWithin(host, timeoutMs);
  if (found.timedOut) {
    if (timedOut != nullptr) *timedOut = true;
    core::logMessage(ctx, "[resolveHostname] ERR: Unable to resolve '%s', the name service did not answer within %u ms%s",
                     host.c_str(), static_cast<unsigned>(timeoutMs), kResolveHint);
    return 0;
  }
  if (!found.found) {
    core::logMessage(ctx, "[resolveHostname] ERR: Unable to resolve '%s', error %d (%s)%s", host.c_str(), found.error,
                     ctx.network.errorText(found.error).c_str(), kResolveHint);
    return 0;
  }
  if (found.addresses.empty() || found.addresses.front() == 0) {
    core::logMessage(ctx, "[resolveHostname] ERR: Unable to resolve '%s'%s", host.c_str(), kResolveHint);
    return 0;
  }
  return found.addresses.front();
}

int httpRequest(core::WatcherContext& ctx, const std::string& host, int port, const std::string& path,
                const std::string& user, const std::string& password, char* output, int size, HttpCall* call) {
  // Without room for the terminator there is no valid text to leave behind.
  if (output == nullptr || size < 1) return -1;
  output[0] = '\0';
  HttpCall defaults;
  if (call == nullptr) call = &defaults;
  call->timedOut = false;
  // The request is composed before any connection so that one too long for the
  // exchange's area goes nowhere. It is never logged: it may hold the password.
  std::string request = composeRequest(path, user, password);
  if (request.size() > kMostRequestCharacters) {
    // %u rather than %zu: the Windows C library's printf checking knows no %zu.
    core::logMessage(ctx, "[httpRequest] ERR: Request of %u characters is longer than %u, not sent",
                     static_cast<unsigned>(request.size()), static_cast<unsigned>(kMostRequestCharacters));
    return -1;
  }
  Exchange x(ctx, host, port, *call);
  bool lookupTimedOut = false;
  std::uint32_t address = resolveHostname(ctx, host, x.msLeft(), &lookupTimedOut);
  if (lookupTimedOut) x.markTimedOut();
  if (address == 0) return 1;
  std::unique_ptr<platform::TcpSocket> socket = openConnection(x, address);
  if (socket == nullptr) return 1;
  if (!sendRequest(x, *socket, request)) return -1;
  return receiveReply(x, *socket, output, size);
}

std::string base64Encode(const char* bytes, std::size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  for (std::size_t at = 0; at < length; at += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (at + 1 < length) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    if (at + 2 < length) group |= static_cast<unsigned char>(bytes[at + 2]);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += at + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
    text += at + 2 < length ? kAlphabet[group & 63] : '=';
  }
  return text;
}

}  // namespace atlink
