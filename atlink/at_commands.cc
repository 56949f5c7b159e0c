#include "atlink/at_commands.h"

#include <cstring>

#include "atlink/http_client.h"
#include "core/context.h"
#include "core/settings.h"

namespace atlink {
namespace {

constexpr int kMessageReplySize = 512;
constexpr int kCommandReplySize = 256;
// Most characters of a status line that go into the log.
constexpr std::size_t kMostStatusLineCharacters = 80;

// A reply the player refused: one line for the call, with the host. A refused
// password is the one refusal the user can mend here.
void reportRefusal(core::WatcherContext& ctx, const char* call, const std::string& host, const char* reply) {
  std::string status = nonSuccessStatusLine(reply);
  if (status.empty()) return;
  if (status.compare(9, 3, "401") != 0) {
    core::logMessage(ctx, "[%s] Warning: %s answered %s", call, host.c_str(), status.c_str());
  } else if (ctx.settings.ATPassword.empty()) {
    core::logMessage(ctx, "[%s] Warning: %s answered %s: the player wants a password, set ATPassword in %s", call,
                     host.c_str(), status.c_str(), core::settingsPath(ctx).c_str());
  } else {
    core::logMessage(ctx, "[%s] Warning: %s answered %s: ATPassword does not match the player's password; correct it in %s",
                     call, host.c_str(), status.c_str(), core::settingsPath(ctx).c_str());
  }
}

// One exchange with the player; true unless a send or receive failed.
bool exchange(core::WatcherContext& ctx, const char* call, const std::string& host, const std::string& path,
              char* reply, int size, bool* timedOut) {
  HttpCall limits;
  int result = httpRequest(ctx, host, kPlayerPort, path, "", ctx.settings.ATPassword, reply, size, &limits);
  if (timedOut != nullptr) *timedOut = limits.timedOut;
  if (result >= 0) reportRefusal(ctx, call, host, reply);
  return result != -1;
}

std::string lineValue(const char* line) {
  if (line == nullptr || line[0] == '\0') return "+";
  return urlEncode(line);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string nonSuccessStatusLine(const char* reply) {
  std::string text(reply, strnlen(reply, kMostStatusLineCharacters));
  text = text.substr(0, text.find_first_of("\r\n"));
  // "HTTP/" digit "." digit blank three digits
  bool statusLine = text.size() >= 12 && text.compare(0, 5, "HTTP/") == 0 && text[8] == ' ' && isDigit(text[9]) &&
                    isDigit(text[10]) && isDigit(text[11]);
  if (!statusLine || text[9] == '2') return std::string();
  // The player's words go into the log: nothing there may end or forge a line.
  for (char& c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

int ATGetStatus(core::WatcherContext& ctx, const std::string& host, char* reply, int size, bool* timedOut) {
  if (exchange(ctx, "ATGetStatus", host, "/apigetstatus.asp", reply, size, timedOut)) return 0;
  core::logWarning(ctx, "[ATGetStatus] Unable to get status from %s", host.c_str());
  return 1;
}

int ATSetMessage(core::WatcherContext& ctx, const std::string& host, const char* line1, const char* line2,
                 std::int32_t timeout, bool* timedOut) {
  std::string path = "/apimsg.asp?line1=" + lineValue(line1) + "&line2=" + lineValue(line2);
  if (timeout != -1) path += "&timeout=" + std::to_string(timeout);
  char reply[kMessageReplySize];
  if (exchange(ctx, "ATSetMessage", host, path, reply, sizeof reply, timedOut)) return 0;
  core::logWarning(ctx, "[ATSetMessage] Unable to set message on %s", host.c_str());
  return 1;
}

int ATSetMessage(core::WatcherContext& ctx, const std::string& host, const std::string& line1,
                 const std::string& line2, std::int32_t timeout, bool* timedOut) {
  return ATSetMessage(ctx, host, line1.c_str(), line2.c_str(), timeout, timedOut);
}

int ATCommand(core::WatcherContext& ctx, const std::string& host, const std::string& command, bool* timedOut) {
  if (timedOut != nullptr) *timedOut = false;
  if (command.size() > kMostCommandCharacters) return 1;
  char reply[kCommandReplySize];
  if (exchange(ctx, "ATCommand", host, "/apicmd.asp?cmd=" + command, reply, sizeof reply, timedOut)) return 0;
  core::logWarning(ctx, "[ATCommand] Unable to execute command on %s", host.c_str());
  return 1;
}

int ATQueueFile(core::WatcherContext& ctx, const std::string& host, const std::string& type,
                const std::string& file, bool* timedOut) {
  if (timedOut != nullptr) *timedOut = false;
  if (type.size() + file.size() > kMostQueueCharacters) return 1;
  // Encoding can triple the file name; the path is carried whole whatever its length.
  std::string path = "/apiqfile.asp?type=" + type + "&file=" + urlEncode(file);
  char reply[kCommandReplySize];
  if (exchange(ctx, "ATQueueFile", host, path, reply, sizeof reply, timedOut)) return 0;
  core::logWarning(ctx, "[ATQueueFile] Unable to queue file on %s", host.c_str());
  return 1;
}

std::string urlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char c : text) {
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
