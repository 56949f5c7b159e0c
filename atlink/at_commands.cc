#include "atlink/at_commands.h"

#include <algorithm>

#include "core/context.h"
#include "core/settings.h"

namespace atlink {
namespace {

constexpr std::size_t kMessageReplyCharacters = 511;
constexpr std::size_t kCommandReplyCharacters = 255;
// Most characters of a reply's first line that go into the log.
constexpr std::size_t kMostFirstLineCharacters = 80;

// A player call as its lines name it: its tag and the words of its failure.
struct Call {
  const char* tag;     // "ATGetStatus"
  const char* unable;  // "Unable to get status from"
};

const Call kStatusCall{"ATGetStatus", "Unable to get status from"};
const Call kMessageCall{"ATSetMessage", "Unable to set message on"};
const Call kCommandCall{"ATCommand", "Unable to execute command on"};
const Call kQueueCall{"ATQueueFile", "Unable to queue file on"};

// The call's own line: "[ATCommand] Unable to execute command on HOST", and why
// when it is the reply that failed.
CallResult callFailed(core::WatcherContext& ctx, const Call& call, const std::string& host, CallOutcome outcome,
                      const std::string& why) {
  std::string line = std::string(call.unable) + " " + core::printableText(host);
  core::logWarning(ctx, "[%s] %s%s%s", call.tag, line.c_str(), why.empty() ? "" : ": ", why.c_str());
  return CallResult::failure(outcome, why.empty() ? line : why);
}

// What the user can do about a refusal, after the status line.
std::string refusalAdvice(const core::WatcherContext& ctx, int code) {
  if (code == 401 && ctx.settings.ATPassword.empty()) {
    return ": the player wants a password, set ATPassword in " + core::settingsPath(ctx);
  }
  if (code == 401) return ": ATPassword does not match the player's password; correct it in " + core::settingsPath(ctx);
  if (code == 403) return ": the player refuses this PC; check the player's own settings";
  if (code == 404) return ": this is not a player's page; check that the folder names the player";
  return std::string();
}

// A reply whose status is not 2xx: one line with the host and its status line.
CallResult refused(core::WatcherContext& ctx, const Call& call, const std::string& host, const std::string& text,
                   int code) {
  std::string why = core::printableText(host) + " answered " + firstLineForLog(text) + refusalAdvice(ctx, code);
  core::logMessage(ctx, "[%s] Warning: %s", call.tag, why.c_str());
  bool final = code == 401 || code == 403 || code == 404;
  return CallResult::failure(final ? CallOutcome::kRefused : CallOutcome::kFailed, why);
}

// What the reply says of the call: done for 2xx, else the failure, logged.
CallResult readReply(core::WatcherContext& ctx, const Call& call, const std::string& host, const HttpReply& reply) {
  if (reply.received == 0) {
    return callFailed(ctx, call, host, CallOutcome::kFailed, "the player closed the connection without a reply");
  }
  int code = replyStatusCode(reply.text);
  if (code < 0) {
    return callFailed(ctx, call, host, CallOutcome::kFailed,
                      "the reply does not begin with a status line HTTP/1.x NNN ('" + firstLineForLog(reply.text) +
                          "')");
  }
  if (code / 100 != 2) return refused(ctx, call, host, reply.text, code);
  return CallResult::success();
}

// One exchange with the player, and what its reply says.
CallResult exchange(core::WatcherContext& ctx, const Call& call, const std::string& host, const std::string& path,
                    std::size_t most, HttpReply& reply) {
  CallResult sent = httpRequest(ctx, host, kPlayerPort, path, "", ctx.settings.ATPassword, most, reply);
  if (!sent) {
    // A send or receive that failed has the call's own line too; the client's
    // line says why.
    if (reply.connected) callFailed(ctx, call, host, sent.outcome, std::string());
    return sent;
  }
  return readReply(ctx, call, host, reply);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int replyStatusCode(const std::string& reply) {
  // "HTTP/1." digit blank three digits, then a blank, a line end or the end.
  if (reply.size() < 12 || reply.compare(0, 7, "HTTP/1.") != 0 || !isDigit(reply[7]) || reply[8] != ' ') return -1;
  if (!isDigit(reply[9]) || !isDigit(reply[10]) || !isDigit(reply[11])) return -1;
  if (reply.size() > 12 && reply[12] != ' ' && reply[12] != '\r' && reply[12] != '\n') return -1;
  return (reply[9] - '0') * 100 + (reply[10] - '0') * 10 + (reply[11] - '0');
}

std::string firstLineForLog(const std::string& reply) {
  std::string line = reply.substr(0, std::min(reply.find_first_of("\r\n"), kMostFirstLineCharacters));
  return core::printableText(line);
}

CallResult ATGetStatus(core::WatcherContext& ctx, const std::string& host, std::string* reply) {
  reply->clear();
  HttpReply received;
  CallResult result = exchange(ctx, kStatusCall, host, "/apigetstatus.asp", kMostStatusCharacters, received);
  if (!result) return result;
  if (received.cut) {
    return callFailed(ctx, kStatusCall, host, CallOutcome::kFailed,
                      "the reply is longer than " + std::to_string(kMostStatusCharacters) +
                          " characters and is not used");
  }
  *reply = std::move(received.text);
  return result;
}

CallResult ATSetMessage(core::WatcherContext& ctx, const std::string& host, const std::string& line1,
                        const std::string& line2, std::int32_t timeout) {
  // An empty line is sent as a blank, unencoded.
  auto value = [](const std::string& line) { return line.empty() ? std::string("+") : urlEncode(line); };
  std::string path = "/apimsg.asp?line1=" + value(line1) + "&line2=" + value(line2);
  if (timeout != -1) path += "&timeout=" + std::to_string(timeout);
  HttpReply discarded;
  return exchange(ctx, kMessageCall, host, path, kMessageReplyCharacters, discarded);
}

CallResult ATCommand(core::WatcherContext& ctx, const std::string& host, const std::string& command) {
  if (command.size() > kMostCommandCharacters) return CallResult::failure(CallOutcome::kNotSent, std::string());
  HttpReply discarded;
  return exchange(ctx, kCommandCall, host, "/apicmd.asp?cmd=" + command, kCommandReplyCharacters, discarded);
}

CallResult ATQueueFile(core::WatcherContext& ctx, const std::string& host, const std::string& type,
                       const std::string& file) {
  if (type.size() + file.size() > kMostQueueCharacters) return CallResult::failure(CallOutcome::kNotSent, std::string());
  // Encoding can triple the file name; the path is carried whole whatever its length.
  std::string path = "/apiqfile.asp?type=" + type + "&file=" + urlEncode(file);
  HttpReply discarded;
  return exchange(ctx, kQueueCall, host, path, kCommandReplyCharacters, discarded);
}

std::string urlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // The worst case is three characters for each byte, so the string never has to grow in the loop.
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    // The table index below needs an unsigned value: 0xE9 gives 14 and 9, thus "%E9", where a
    // negative char would index before the table.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == ' ') {
      encoded += '+';
    } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

}  // namespace atlink
