#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "atlink/http_client.h"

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
/// Most characters of a status reply that are read (a 4,096-byte area); a longer
/// reply is not used.
constexpr std::size_t kMostStatusCharacters = 4095;

// Each call is one exchange with the player at host (a name or dotted address) on
// port 80, with an empty user name and ctx.settings.ATPassword as password, within
// kPlayerCallLimitMs. It is done when the player answers with a 2xx status line.
// It fails with
// - kNotSent when a length limit refuses it: nothing is sent and nothing logged;
// - what httpRequest reports (lookup, connection, send, receive, time limit),
//   logged there; after a failed send or receive the call adds its own line;
// - kFailed for a reply that is empty or does not begin with "HTTP/1.x NNN",
//   logged once with the host;
// - kRefused for a status of 401, 403 or 404 and kFailed for any other status
//   that is not 2xx, logged once with the host and the status line, and with
//   what to do where there is something to do.
// Any thread.

/// Reads the player's status into *reply: the raw reply, status line and
/// headers included. A reply longer than kMostStatusCharacters fails (kFailed,
/// logged) and leaves *reply empty: a cut SourceID is never taken.
CallResult ATGetStatus(core::WatcherContext& ctx, const std::string& host, std::string* reply);

/// Shows line1 and line2 (empty: a blank line) on the player's display for
/// timeout, which is left out of the request when it is -1.
CallResult ATSetMessage(core::WatcherContext& ctx, const std::string& host, const std::string& line1,
                        const std::string& line2, std::int32_t timeout);

/// Gives the player command ("stop", "clear", "play", ...), inserted unchanged.
/// Refused over 200 characters.
CallResult ATCommand(core::WatcherContext& ctx, const std::string& host, const std::string& command);

/// Queues file (encoded) with type (unchanged, e.g. "list") on the player.
/// Refused when type and file together have more than 300 characters.
CallResult ATQueueFile(core::WatcherContext& ctx, const std::string& host, const std::string& type,
                       const std::string& file);

/// The status code of a raw reply whose first line is "HTTP/1." and a digit, a
/// blank and three digits, followed by a blank, a line end or the end of the
/// reply; -1 for any other reply.
int replyStatusCode(const std::string& reply);

/// The first line of a raw reply as it may stand in the log: up to its line
/// end, at most 80 characters, each control character as '?'.
std::string firstLineForLog(const std::string& reply);

/// Form encoding of one query value: a blank becomes "+", A-Z, a-z and 0-9 stay,
/// every other byte becomes "%" and two upper-case hexadecimal digits.
std::string urlEncode(const std::string& text);

}  // namespace atlink
