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
/// time, holds the monitoring thread no longer than this.
constexpr std::uint32_t kPlayerCallLimitMs = 5000;

/// The time limit of one exchange, and whether it ran out.
struct HttpCall {
  std::uint32_t limitMs = kPlayerCallLimitMs;  ///< in: milliseconds for the whole exchange
  bool timedOut = false;                       ///< out: the exchange ran out of time
};

/// Most characters of one request: it shares the exchange's 4,096-byte area with
/// each reply piece, terminator included.
constexpr std::size_t kMostRequestCharacters = 4095;

/// The IPv4 address of host (a name or dotted address) in network byte order
/// through ctx.network, waiting at most timeoutMs for the name service; 0 when it
/// cannot be resolved, the reason then logged (and *timedOut set, when given, if
/// the name service did not answer in time). Monitoring thread.
std::uint32_t resolveHostname(core::WatcherContext& ctx, const std::string& host,
                              std::uint32_t timeoutMs = kPlayerCallLimitMs, bool* timedOut = nullptr);

/// One HTTP/1.0 GET of path on a fresh connection to host:port, with a Basic
/// authorization line when user or password is not empty, within call->limitMs
/// (kPlayerCallLimitMs when call is null). The raw reply, as text, goes into
/// output (size bytes, terminator included): at most size - 1 characters, each
/// piece stored only up to a NUL byte of its own; a reply that does not fit is
/// logged once, with the number of bytes left out.
/// Returns -1 when output is missing (nothing logged), the request does not fit,
/// or a send or receive failed or ran out of time; 1 when the host was not
/// resolved, no socket could be made or the connection failed or ran out of time;
/// otherwise the count of every byte received. call->timedOut tells a time-out
/// from the other failures. Every failure is logged with the host, the port and
/// the system's text for its error; output always holds valid text afterwards.
/// Monitoring thread.
int httpRequest(core::WatcherContext& ctx, const std::string& host, int port, const std::string& path,
                const std::string& user, const std::string& password, char* output, int size,
                HttpCall* call = nullptr);

/// Standard Base64 (RFC 4648 alphabet, "=" padding) of length bytes, one
/// unbroken line.
std::string base64Encode(const char* bytes, std::size_t length);

}  // namespace atlink
