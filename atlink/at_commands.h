#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {
struct WatcherContext;
}

namespace atlink {

/// The player's HTTP port; fixed, not a setting.
constexpr int kPlayerPort = 80;
/// Longest command ATCommand sends.
constexpr std::size_t kMostCommandCharacters = 200;
/// Longest type plus file (before encoding) that ATQueueFile sends.
constexpr std::size_t kMostQueueCharacters = 300;

// Each call is one exchange with the player at host (a name or dotted address) on
// port 80, with an empty user name and ctx.settings.ATPassword as password, within
// kPlayerCallLimitMs. Results: 0 when the exchange was done or could not even
// start (lookup, socket or connection failure, logged by the client); 1 when a
// send or receive failed (the call's own line is logged) or a length limit
// refused the call (nothing sent, nothing logged). When timedOut is given it
// tells whether the exchange ran out of time. A reply whose status is not 2xx
// is logged once with the host and its status line; a 401 also names
// ATPassword. Monitoring thread.

/// Reads the player's status into reply (size bytes): the raw reply as text, empty
/// text when no connection was made.
int ATGetStatus(core::WatcherContext& ctx, const std::string& host, char* reply, int size,
                bool* timedOut = nullptr);

/// Shows line1 and line2 (null or empty: a blank line) on the player's display
/// for timeout, which is left out of the request when it is -1.
int ATSetMessage(core::WatcherContext& ctx, const std::string& host, const char* line1, const char* line2,
                 std::int32_t timeout, bool* timedOut = nullptr);
int ATSetMessage(core::WatcherContext& ctx, const std::string& host, const std::string& line1,
                 const std::string& line2, std::int32_t timeout, bool* timedOut = nullptr);

/// Gives the player command ("stop", "clear", "play", ...), inserted unchanged.
/// Refused over 200 characters.
int ATCommand(core::WatcherContext& ctx, const std::string& host, const std::string& command,
              bool* timedOut = nullptr);

/// Queues file (encoded) with type (unchanged, e.g. "list") on the player.
/// Refused when type and file together have more than 300 characters.
int ATQueueFile(core::WatcherContext& ctx, const std::string& host, const std::string& type,
                const std::string& file, bool* timedOut = nullptr);

/// The status line of a raw reply ("HTTP/1.0 401 Unauthorized") when its code is
/// not 2xx, made safe for the log; empty for a 2xx reply or one that does not
/// begin with a status line.
std::string nonSuccessStatusLine(const char* reply);

/// Form encoding of one query value: a blank becomes "+", A-Z, a-z and 0-9 stay,
/// every other byte becomes "%" and two upper-case hexadecimal digits.
std::string urlEncode(const std::string& text);

}  // namespace atlink
