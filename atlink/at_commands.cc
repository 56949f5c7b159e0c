#include "atlink/at_commands.h"

#include "atlink/http_client.h"
#include "core/context.h"

namespace atlink {
namespace {

constexpr int kMessageReplySize = 512;
constexpr int kCommandReplySize = 256;

// One exchange with the player; true unless a send or receive failed.
bool exchange(core::WatcherContext& ctx, const std::string& host, const std::string& path, char* reply,
              int size) {
  return httpRequest(ctx, host, kPlayerPort, path, "", ctx.settings.ATPassword, reply, size) != -1;
}

std::string lineValue(const char* line) {
  if (line == nullptr || line[0] == '\0') return "+";
  return urlEncode(line);
}

}  // namespace

int ATGetStatus(core::WatcherContext& ctx, const std::string& host, char* reply, int size) {
  if (exchange(ctx, host, "/apigetstatus.asp", reply, size)) return 0;
  core::logMessage(ctx, "[ATGetStatus] Unable to get status from %s", host.c_str());
  return 1;
}

int ATSetMessage(core::WatcherContext& ctx, const std::string& host, const char* line1, const char* line2,
                 std::int32_t timeout) {
  std::string path = "/apimsg.asp?line1=" + lineValue(line1) + "&line2=" + lineValue(line2);
  if (timeout != -1) path += "&timeout=" + std::to_string(timeout);
  char reply[kMessageReplySize];
  if (exchange(ctx, host, path, reply, sizeof reply)) return 0;
  core::logMessage(ctx, "[ATSetMessage] Unable to set message on %s", host.c_str());
  return 1;
}

int ATSetMessage(core::WatcherContext& ctx, const std::string& host, const std::string& line1,
                 const std::string& line2, std::int32_t timeout) {
  return ATSetMessage(ctx, host, line1.c_str(), line2.c_str(), timeout);
}

int ATCommand(core::WatcherContext& ctx, const std::string& host, const std::string& command) {
  if (command.size() > kMostCommandCharacters) return 1;
  char reply[kCommandReplySize];
  if (exchange(ctx, host, "/apicmd.asp?cmd=" + command, reply, sizeof reply)) return 0;
  core::logMessage(ctx, "[ATCommand] Unable to execute command on %s", host.c_str());
  return 1;
}

int ATQueueFile(core::WatcherContext& ctx, const std::string& host, const std::string& type,
                const std::string& file) {
  if (type.size() + file.size() > kMostQueueCharacters) return 1;
  // Encoding can triple the file name; the path is carried whole whatever its length.
  std::string path = "/apiqfile.asp?type=" + type + "&file=" + urlEncode(file);
  char reply[kCommandReplySize];
  if (exchange(ctx, host, path, reply, sizeof reply)) return 0;
  core::logMessage(ctx, "[ATQueueFile] Unable to queue file on %s", host.c_str());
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
