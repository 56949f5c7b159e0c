#include "core/settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <limits>

#include "core/ascii.h"
#include "core/context.h"
#include "core/settings_defaults.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace core {

const char kSettingsFileName[] = "sentrel.cfg";

Settings::Settings()
    : BaseMonitorDir(kDefaultBaseMonitorDir),
      PlaylistOutputFilename(BaseMonitorDir + platform::kPathSeparator + PlaylistOutputBaseFilename),
      PlaylistGeneratorFilename(kDefaultPlaylistGeneratorFilename) {}

namespace {

// One key of the settings file: an integer field or a text field with its size.
struct SettingKey {
  const char* name;
  std::int32_t Settings::*integer;
  std::string Settings::*text;
  std::size_t most;
};

constexpr SettingKey intKey(const char* name, std::int32_t Settings::*field) {
  return {name, field, nullptr, 0};
}
constexpr SettingKey textKey(const char* name, std::string Settings::*field, std::size_t most) {
  return {name, nullptr, field, most};
}

// The keys in the order in which a line's key is offered to them.
const SettingKey kKeys[] = {
    intKey("AccessTimePollInterval", &Settings::AccessTimePollInterval),
    intKey("AccessTimeFullPassInterval", &Settings::AccessTimeFullPassInterval),
    intKey("DelayBeforeSongCheck", &Settings::DelayBeforeSongCheck),
    intKey("SongCheckInterval", &Settings::SongCheckInterval),
    intKey("UserTimeout", &Settings::UserTimeout),
    textKey("BaseMonitorDir", &Settings::BaseMonitorDir, kMostPathCharacters),
    textKey("PlaylistTriggerFilename", &Settings::PlaylistTriggerFilename, kMostPathCharacters),
    textKey("PlaylistDummyFilename", &Settings::PlaylistDummyFilename, kMostPathCharacters),
    textKey("PlaylistOutputBaseFilename", &Settings::PlaylistOutputBaseFilename, kMostPathCharacters),
    textKey("PlaylistOutputFilename", &Settings::PlaylistOutputFilename, kMostPathCharacters),
    textKey("PlaylistGeneratorFilename", &Settings::PlaylistGeneratorFilename, kMostPathCharacters),
    intKey("PlaylistGeneratorTimeout", &Settings::PlaylistGeneratorTimeout),
    textKey("ATPassword", &Settings::ATPassword, kMostPasswordCharacters),
    textKey("MsgLine1ChooseSong", &Settings::MsgLine1ChooseSong, kMostMessageCharacters),
    textKey("MsgLine2ChooseSong", &Settings::MsgLine2ChooseSong, kMostMessageCharacters),
    intKey("MsgDelayChooseSong", &Settings::MsgDelayChooseSong),
    textKey("MsgLine1Successful", &Settings::MsgLine1Successful, kMostMessageCharacters),
    textKey("MsgLine2Successful", &Settings::MsgLine2Successful, kMostMessageCharacters),
    intKey("MsgDelaySuccessful", &Settings::MsgDelaySuccessful),
    textKey("MsgLine1Failed", &Settings::MsgLine1Failed, kMostMessageCharacters),
    textKey("MsgLine2Failed", &Settings::MsgLine2Failed, kMostMessageCharacters),
    intKey("MsgDelayFailed", &Settings::MsgDelayFailed),
    textKey("MsgLine1Busy", &Settings::MsgLine1Busy, kMostMessageCharacters),
    textKey("MsgLine2Busy", &Settings::MsgLine2Busy, kMostMessageCharacters),
    intKey("MsgDelayBusy", &Settings::MsgDelayBusy),
    textKey("MsgLine1Timeout", &Settings::MsgLine1Timeout, kMostMessageCharacters),
    textKey("MsgLine2Timeout", &Settings::MsgLine2Timeout, kMostMessageCharacters),
    intKey("MsgDelayTimeout", &Settings::MsgDelayTimeout),
};

}  // namespace

std::vector<std::string> settingKeyNames() {
  std::vector<std::string> names;
  for (const SettingKey& k : kKeys) names.push_back(k.name);
  return names;
}

namespace {

constexpr std::size_t kMostLineCharacters = 1023;

// The file as a text stream reads it: CR LF is one line end.
std::string asText(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// The next line as a read of at most 1,023 characters gives it: up to and with
// its line feed, or 1,023 characters of a longer line. false at the end.
// The line feed is looked for only as far as a line may reach, so that a file
// of one huge line is read in time that grows with its size, not its square.
bool nextLine(const std::string& text, std::size_t* at, std::string* line) {
  if (*at >= text.size()) return false;
  std::size_t reach = std::min(text.size() - *at, kMostLineCharacters);
  const char* start = text.data() + *at;
  const void* lineFeed = std::memchr(start, '\n', reach);
  std::size_t length = lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1 : reach;
  *line = text.substr(*at, length);
  *at += length;
  return true;
}

bool isCommentMark(char c) { return c == ' ' || c == ';' || c == '/' || c == '\'' || c == '#'; }

// The value of a setting line, or false when the line leaves its setting alone.
bool settingValue(const std::string& raw, std::string* value) {
  if (raw.empty()) return false;
  if (raw[0] != '"') {
    *value = raw;
    return true;
  }
  if (raw.size() == 1) return false;
  // The last character goes, whatever it is: a closing quote is expected there.
  *value = raw.substr(1, raw.size() - 2);
  return true;
}

// The key without the blanks and tabs around it.
std::string trimmedKey(const std::string& key) {
  std::size_t first = key.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return key.substr(first, key.find_last_not_of(" \t") - first + 1);
}

// A key that is one of ours once the blanks around it are gone matches nothing as
// written: say which, so that the user sees why the setting did not take.
void reportBlanksAroundKey(WatcherContext& ctx, const std::string& key) {
  std::string trimmed = trimmedKey(key);
  if (trimmed == key) return;
  for (const SettingKey& k : kKeys) {
    if (!equalsIgnoringAsciiCase(k.name, trimmed)) continue;
    logMessage(ctx, "[readConfigFile] Warning: key %s is written with a blank or tab before '=', the line is not read",
               k.name);
    return;
  }
}

void offerSetting(WatcherContext& ctx, const std::string& key, const std::string& value) {
  for (const SettingKey& k : kKeys) {
    int missed = k.integer != nullptr ? setIntSetting(ctx, k.name, key, value, ctx.settings.*k.integer)
                                      : setStringSetting(ctx, k.name, key, value, ctx.settings.*k.text, k.most);
    if (missed == 0) return;
  }
  reportBlanksAroundKey(ctx, key);
}

// A line break or another control character in a value would end up in the job
// file or a player's request, where it splits a line: such a value is not taken.
bool refusedForControlCharacters(WatcherContext& ctx, const char* function, const char* keyName,
                                 const std::string& value) {
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) continue;
    logMessage(ctx, "[%s] Warning: value of %s holds a line break or another control character, the line is skipped",
               function, keyName);
    return true;
  }
  return false;
}

// A value that gives no digits reads as 0: say which key, so that 0 is no surprise.
bool startsWithNumber(const std::string& value) {
  std::size_t i = 0;
  while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  return i < value.size() && value[i] >= '0' && value[i] <= '9';
}

void readSettingLine(WatcherContext& ctx, std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.empty() || isCommentMark(line[0])) return;
  std::size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  std::string value;
  if (!settingValue(line.substr(equals + 1), &value)) return;
  offerSetting(ctx, line.substr(0, equals), value);
}

}  // namespace

std::int32_t readSettingInteger(const std::string& value, bool* saturated) {
  *saturated = false;
  std::size_t i = 0;
  while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > limit) {
      magnitude = limit;
      *saturated = true;
    }
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

int setStringSetting(WatcherContext& ctx, const char* keyName, const std::string& key,
                     const std::string& value, std::string& field, std::size_t most) {
  if (!equalsIgnoringAsciiCase(keyName, key)) return 1;
  if (refusedForControlCharacters(ctx, "setStringSetting", keyName, value)) return 0;
  field = value.substr(0, most);
  if (value.size() > most) {
    logMessage(ctx, "[setStringSetting] Warning: value of %s cut to %u characters", keyName,
               static_cast<unsigned>(most));
  }
  return 0;
}

int setIntSetting(WatcherContext& ctx, const char* keyName, const std::string& key,
                  const std::string& value, std::int32_t& field) {
  if (!equalsIgnoringAsciiCase(keyName, key)) return 1;
  if (refusedForControlCharacters(ctx, "setIntSetting", keyName, value)) return 0;
  bool saturated = false;
  field = readSettingInteger(value, &saturated);
  if (saturated) logMessage(ctx, "[setIntSetting] Warning: value of %s out of range, %d used", keyName, field);
  if (!startsWithNumber(value)) logMessage(ctx, "[setIntSetting] Warning: value of %s is not a number, 0 used", keyName);
  return 0;
}

int readConfigFile(WatcherContext& ctx) {
  std::string path = ctx.configPath.empty() ? ctx.programDir + kSettingsFileName : ctx.configPath;
  std::string bytes;
  platform::Result read = ctx.files.readFile(path, &bytes);
  if (!read) {
    logMessage(ctx, "[readConfigFile] WARNING: Unable to open config file, using defaults (was looking for %s): %s",
               path.c_str(), read.reason.c_str());
    return 1;
  }
  std::string text = asText(bytes);
  std::string line;
  for (std::size_t at = 0; nextLine(text, &at, &line);) readSettingLine(ctx, line);
  logMessage(ctx, "[readConfigFile] Processed config file %s", path.c_str());
  return 0;
}

}  // namespace core
