#include "atlink/http_client.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/context.h"
#include "platform/network.h"

namespace atlink {
namespace {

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

// Sends all of request, calling send again for whatever a call did not take.
bool sendRequest(core::WatcherContext& ctx, platform::TcpSocket& socket, const std::string& request,
                 const HttpTimeLimits& limits) {
  std::size_t sent = 0;
  while (sent < request.size()) {
    platform::NetResult result = socket.send(request.data() + sent, request.size() - sent, limits.sendMs);
    if (result.status == platform::NetStatus::kTimedOut) {
      core::logMessage(ctx, "[httpRequest] send() timed out, the request was not taken within %u ms.",
                       static_cast<unsigned>(limits.sendMs));
      return false;
    }
    if (result.status != platform::NetStatus::kOk || result.bytes == 0) {
      core::logMessage(ctx, "[httpRequest] send() failed, Winsock error is %d.", result.error);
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

// Stores one received piece of n bytes (terminated in area) and returns the new
// count. The count is kept wider than the int result so that it never overflows.
std::int64_t storePiece(core::WatcherContext& ctx, const char* area, std::size_t n, std::int64_t count,
                        char* output, int size, std::size_t* stored) {
  std::int64_t newCount = count + static_cast<std::int64_t>(n);
  if (newCount < size) {
    appendText(output, stored, area, n);
    return newCount;
  }
  std::int64_t room = size - 1 - count;
  if (room > 0) appendText(output, stored, area, static_cast<std::size_t>(room));
  core::logMessage(ctx, "[httpRequest] Warning - more data was received than could be stored in the output buffer");
  return newCount;
}

int receiveReply(core::WatcherContext& ctx, platform::TcpSocket& socket, char* output, int size,
                 const HttpTimeLimits& limits) {
  char area[kRequestAreaSize];
  std::int64_t count = 0;
  std::size_t stored = 0;
  for (;;) {
    platform::NetResult piece = socket.receive(area, kRequestAreaSize - 1, limits.receiveMs);
    if (piece.status == platform::NetStatus::kClosed) return static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
    if (piece.status == platform::NetStatus::kTimedOut) {
      core::logMessage(ctx, "[httpRequest] recv() timed out, no data within %u ms.",
                       static_cast<unsigned>(limits.receiveMs));
      return -1;
    }
    if (piece.status != platform::NetStatus::kOk) {
      core::logMessage(ctx, "[httpRequest] recv() failed, Winsock error is %d.", piece.error);
      return -1;
    }
    area[piece.bytes] = '\0';
    count = storePiece(ctx, area, piece.bytes, count, output, size, &stored);
  }
}

// Creates and connects the socket; null when either failed (logged).
std::unique_ptr<platform::TcpSocket> openConnection(core::WatcherContext& ctx, std::uint32_t address, int port,
                                                    const HttpTimeLimits& limits) {
  int error = 0;
  std::unique_ptr<platform::TcpSocket> socket = ctx.network.createTcpSocket(&error);
  if (socket == nullptr) {
    core::logMessage(ctx, "[httpRequest] ERR: Unable to allocate socket");
    return nullptr;
  }
  platform::NetResult connected = socket->connect(address, static_cast<std::uint16_t>(port), limits.connectMs);
  if (connected.status == platform::NetStatus::kTimedOut) {
    core::logMessage(ctx, "[httpRequest] ERR: Unable to connect, no connection within %u ms",
                     static_cast<unsigned>(limits.connectMs));
    return nullptr;
  }
  if (connected.status != platform::NetStatus::kOk) {
    core::logMessage(ctx, "[httpRequest] ERR: Unable to connect, error %d", connected.error);
    return nullptr;
  }
  return socket;
}

}  // namespace

std::uint32_t resolveHostname(core::WatcherContext& ctx, const std::string& host) {
  platform::HostLookup found = ctx.network.lookupHost(host);
  if (!found.found) {
    core::logMessage(ctx, "[resolveHostname] ERR: Unable to resolve '%s', Winsock error %d", host.c_str(),
                     found.error);
    return 0;
  }
  if (found.addresses.empty() || found.addresses.front() == 0) {
    core::logMessage(ctx, "[resolveHostname] ERR: Unable to resolve '%s'", host.c_str());
    return 0;
  }
  return found.addresses.front();
}

int httpRequest(core::WatcherContext& ctx, const std::string& host, int port, const std::string& path,
                const std::string& user, const std::string& password, char* output, int size,
                const HttpTimeLimits& limits) {
  // Without room for the terminator there is no valid text to leave behind.
  if (output == nullptr || size < 1) return -1;
  output[0] = '\0';
  // The request is composed before any connection so that one too long for the
  // exchange's area goes nowhere. It is never logged: it may hold the password.
  std::string request = composeRequest(path, user, password);
  if (request.size() > kMostRequestCharacters) {
    core::logMessage(ctx, "[httpRequest] ERR: Request of %zu characters is longer than %zu, not sent",
                     request.size(), kMostRequestCharacters);
    return -1;
  }
  std::uint32_t address = resolveHostname(ctx, host);
  if (address == 0) return 1;
  std::unique_ptr<platform::TcpSocket> socket = openConnection(ctx, address, port, limits);
  if (socket == nullptr) return 1;
  if (!sendRequest(ctx, *socket, request, limits)) return -1;
  return receiveReply(ctx, *socket, output, size, limits);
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
