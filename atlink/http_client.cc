#include "atlink/http_client.h"

#include <algorithm>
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

// Logs reason, tagged, and gives it back as the call's failure.
CallResult failed(core::WatcherContext& ctx, CallOutcome outcome, const char* tag, const std::string& reason) {
  core::logError(ctx, "%s%s", tag, reason.c_str());
  return CallResult::failure(outcome, reason);
}

// One exchange under way: where it goes and how much of its time limit is left.
class Exchange {
 public:
  Exchange(core::WatcherContext& ctx, const std::string& host, int port, std::uint32_t limitMs)
      : ctx(ctx), host(core::printableText(host)), port(port), limitMs(limitMs), start_(ctx.clock.ticks()) {}

  // Milliseconds left of the limit; 0 once it has run out.
  std::uint32_t msLeft() const {
    std::uint32_t spent = ctx.clock.ticks() - start_;
    return spent >= limitMs ? 0 : limitMs - spent;
  }
  std::string errorText(int error) const { return ctx.network.errorText(error); }
  // "HOST port PORT", as the lines name the other end.
  std::string where() const { return host + " port " + std::to_string(port); }

  core::WatcherContext& ctx;
  const std::string host;  // printable: it goes into the log
  const int port;
  const std::uint32_t limitMs;

 private:
  const std::uint32_t start_;
};

// A time limit that has run out, as the socket calls report it.
platform::NetResult outOfTime() { return platform::NetResult{platform::NetStatus::kTimedOut, 0, 0}; }

// Sends all of request, calling send again for whatever a call did not take.
CallResult sendRequest(Exchange& x, platform::TcpSocket& socket, const std::string& request) {
  std::size_t sent = 0;
  while (sent < request.size()) {
    std::uint32_t left = x.msLeft();
    platform::NetResult result =
        left == 0 ? outOfTime() : socket.send(request.data() + sent, request.size() - sent, left);
    if (result.status == platform::NetStatus::kTimedOut) {
      return failed(x.ctx, CallOutcome::kNoAnswer, "[httpRequest] ",
                    "send() to " + x.where() + " timed out: the request was not taken within " +
                        std::to_string(x.limitMs) + " ms.");
    }
    if (result.status != platform::NetStatus::kOk || result.bytes == 0) {
      return failed(x.ctx, CallOutcome::kFailed, "[httpRequest] ",
                    "send() to " + x.where() + " failed, error " + std::to_string(result.error) + " (" +
                        x.errorText(result.error) + ").");
    }
    sent += result.bytes;
  }
  return CallResult::success();
}

// The reply as it is stored: at most `most` characters of text, each piece up
// to a NUL byte of its own, and the count of every byte received.
struct ReplyStore {
  HttpReply& reply;
  std::size_t most;

  // Room counts bytes received, not characters stored: a reply past `most`
  // bytes is cut there, and each piece's text stops at its first NUL byte.
  void add(const char* piece, std::size_t n) {
    std::int64_t room = static_cast<std::int64_t>(most) - reply.received;
    std::size_t take = room > 0 ? std::min(n, static_cast<std::size_t>(room)) : 0;
    reply.text.append(piece, strnlen(piece, take));
    reply.received += static_cast<std::int64_t>(n);
    reply.cut = reply.received > static_cast<std::int64_t>(most);
  }
  // Bytes that did not fit: those past the first `most`.
  std::int64_t leftOut() const {
    return reply.received > static_cast<std::int64_t>(most) ? reply.received - static_cast<std::int64_t>(most) : 0;
  }
};

// One line for a reply too large for its area, however long it was and however
// it ended: a flooding player must not flood the log.
void reportLeftOut(Exchange& x, const ReplyStore& store) {
  if (store.leftOut() == 0) return;
  core::logMessage(x.ctx,
                   "[httpRequest] Warning - more data was received than could be stored in the output buffer "
                   "(%lld bytes from %s did not fit)",
                   static_cast<long long>(store.leftOut()), x.host.c_str());
}

// Receives pieces until the player closes, a receive fails or the limit runs out.
CallResult receivePieces(Exchange& x, platform::TcpSocket& socket, ReplyStore& store) {
  char area[kRequestAreaSize];
  for (;;) {
    std::uint32_t left = x.msLeft();
    platform::NetResult piece = left == 0 ? outOfTime() : socket.receive(area, kRequestAreaSize - 1, left);
    if (piece.status == platform::NetStatus::kClosed) return CallResult::success();
    if (piece.status == platform::NetStatus::kTimedOut) {
      return failed(x.ctx, CallOutcome::kNoAnswer, "[httpRequest] ",
                    "recv() from " + x.where() + " timed out: the reply did not end within " +
                        std::to_string(x.limitMs) + " ms.");
    }
    if (piece.status != platform::NetStatus::kOk) {
      return failed(x.ctx, CallOutcome::kFailed, "[httpRequest] ",
                    "recv() from " + x.where() + " failed, error " + std::to_string(piece.error) + " (" +
                        x.errorText(piece.error) + ").");
    }
    area[piece.bytes] = '\0';
    store.add(area, piece.bytes);
  }
}

// Creates and connects the socket into *socket; a failure is logged.
CallResult openConnection(Exchange& x, std::uint32_t address, std::unique_ptr<platform::TcpSocket>* socket) {
  int error = 0;
  *socket = x.ctx.network.createTcpSocket(&error);
  if (*socket == nullptr) {
    return failed(x.ctx, CallOutcome::kFailed, "[httpRequest] ERR: ",
                  "Unable to allocate socket, error " + std::to_string(error) + " (" + x.errorText(error) + ")");
  }
  std::uint32_t left = x.msLeft();
  platform::NetResult connected =
      left == 0 ? outOfTime() : (*socket)->connect(address, static_cast<std::uint16_t>(x.port), left);
  if (connected.status == platform::NetStatus::kTimedOut) {
    return failed(x.ctx, CallOutcome::kNoAnswer, "[httpRequest] ERR: ",
                  "Unable to connect to " + x.where() + ", no connection within " + std::to_string(x.limitMs) +
                      " ms" + kConnectHint);
  }
  if (connected.status != platform::NetStatus::kOk) {
    return failed(x.ctx, CallOutcome::kUnreachable, "[httpRequest] ERR: ",
                  "Unable to connect to " + x.where() + ", error " + std::to_string(connected.error) + " (" +
                      x.errorText(connected.error) + ")" + kConnectHint);
  }
  return CallResult::success();
}

}  // namespace

CallResult resolveHostname(core::WatcherContext& ctx, const std::string& host, std::uint32_t timeoutMs,
                           std::uint32_t* address) {
  *address = 0;
  const std::string shown = "'" + core::printableText(host) + "'";
  const char* tag = "[resolveHostname] ERR: ";
  platform::HostLookup found = ctx.network.lookupHostWithin(host, timeoutMs);
  if (found.timedOut) {
    return failed(ctx, CallOutcome::kNoAnswer, tag,
                  "Unable to resolve " + shown + ", the name service did not answer within " +
                      std::to_string(timeoutMs) + " ms" + kResolveHint);
  }
  if (!found.found) {
    return failed(ctx, CallOutcome::kUnreachable, tag,
                  "Unable to resolve " + shown + ", error " + std::to_string(found.error) + " (" +
                      ctx.network.errorText(found.error) + ")" + kResolveHint);
  }
  if (found.addresses.empty() || found.addresses.front() == 0) {
    return failed(ctx, CallOutcome::kUnreachable, tag, "Unable to resolve " + shown + kResolveHint);
  }
  *address = found.addresses.front();
  return CallResult::success();
}

CallResult httpRequest(core::WatcherContext& ctx, const std::string& host, int port, const std::string& path,
                       const std::string& user, const std::string& password, std::size_t most, HttpReply& reply,
                       std::uint32_t limitMs) {
  reply = HttpReply();
  // The request is composed before any connection so that one too long for the
  // exchange's area goes nowhere. It is never logged: it may hold the password.
  std::string request = composeRequest(path, user, password);
  if (request.size() > kMostRequestCharacters) {
    return failed(ctx, CallOutcome::kFailed, "[httpRequest] ERR: ",
                  "Request of " + std::to_string(request.size()) + " characters is longer than " +
                      std::to_string(kMostRequestCharacters) + ", not sent");
  }
  Exchange x(ctx, host, port, limitMs);
  std::uint32_t address = 0;
  CallResult resolved = resolveHostname(ctx, host, x.msLeft(), &address);
  if (!resolved) return resolved;
  std::unique_ptr<platform::TcpSocket> socket;
  CallResult opened = openConnection(x, address, &socket);
  if (!opened) return opened;
  reply.connected = true;
  CallResult sent = sendRequest(x, *socket, request);
  if (!sent) return sent;
  ReplyStore store{reply, most};
  CallResult received = receivePieces(x, *socket, store);
  reportLeftOut(x, store);
  return received;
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
