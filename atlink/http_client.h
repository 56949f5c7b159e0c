#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {
struct WatcherContext;
}

namespace atlink {

/// The time limit of one exchange with a player, from the host lookup to the
/// end of the reply: connection set-up, sending and every receive share it. A
/// player that accepts the connection and never answers, or answers a byte at a
/// time, holds its caller no longer than this.
constexpr std::uint32_t kPlayerCallLimitMs = 5000;

/// Most characters of one request: it shares the exchange's 4,096-byte area with
/// each reply piece, terminator included.
constexpr std::size_t kMostRequestCharacters = 4095;

/// How an exchange with a player, or a player call, ended.
enum class CallOutcome {
  kDone,         ///< the exchange: the player replied and closed; a player call: a 2xx status
  kNotSent,      ///< refused before anything was sent: a length limit
  kNoAnswer,     ///< the host lookup, the connection or the exchange ran out of time
  kUnreachable,  ///< the host name is not known, or no connection could be made to it
  kRefused,      ///< the player refused the request: status 401, 403 or 404
  kFailed,       ///< any other failure: no socket, a failed send or receive, a reply
                 ///< that is empty, lacks its status line, is cut or has another status
};

/// The answer of an exchange or a player call: its outcome and, when it failed,
/// what failed in words (the same words the line that was logged for it uses;
/// empty for kNotSent, which logs nothing). Tests as true when done.
struct CallResult {
  CallOutcome outcome = CallOutcome::kDone;
  std::string reason;

  bool ok() const { return outcome == CallOutcome::kDone; }
  explicit operator bool() const { return ok(); }

  static CallResult success() { return CallResult{}; }
  static CallResult failure(CallOutcome outcome, std::string reason) {
    return CallResult{outcome, std::move(reason)};
  }
};

/// A player's reply as httpRequest received it.
struct HttpReply {
  std::string text;           ///< the reply as text: each piece up to a NUL byte of its own, at most `most` characters
  std::int64_t received = 0;  ///< every byte received, stored or not
  bool connected = false;     ///< a connection was made: a failure came while sending or receiving
  bool cut = false;           ///< more bytes came than `most`: text holds only the first of them
};

/// The IPv4 address of host (a name or dotted address) in network byte order
/// through ctx.network, into *address, waiting at most timeoutMs for the name
/// service. Failures are logged with what to do: kNoAnswer when the name service
/// did not answer in time, kUnreachable when the host is not known (or known as
/// 0.0.0.0). Any thread.
CallResult resolveHostname(core::WatcherContext& ctx, const std::string& host, std::uint32_t timeoutMs,
                           std::uint32_t* address);

/// One HTTP/1.0 GET of path on a fresh connection to host:port, with a Basic
/// authorization line when user or password is not empty, within limitMs. The
/// raw reply goes into reply (at most `most` characters of it; one line is
/// logged for a reply that did not fit, with the number of bytes left out); the
/// reply is not looked at. kDone once the player has closed the connection;
/// kFailed for a request longer than kMostRequestCharacters (sent nowhere), a
/// socket that cannot be made and a failed send or receive;
/// kNoAnswer when the limit ran out; kUnreachable when the host is not known or
/// the connection was refused or could not be made. Every failure is logged with
/// the host (printable), the port and the system's words for its error. Any
/// thread.
CallResult httpRequest(core::WatcherContext& ctx, const std::string& host, int port, const std::string& path,
                       const std::string& user, const std::string& password, std::size_t most, HttpReply& reply,
                       std::uint32_t limitMs = kPlayerCallLimitMs);

/// Standard Base64 (RFC 4648 alphabet, "=" padding) of length bytes, one
/// unbroken line.
std::string base64Encode(const char* bytes, std::size_t length);

}  // namespace atlink
