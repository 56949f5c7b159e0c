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
#include "platform/utf8_program.h"

namespace core {

const char kSettingsFileName[] = "sentrel.cfg";

Settings::Settings()
    : BaseMonitorDir(kDefaultBaseMonitorDir),
      PlaylistOutputFilename(BaseMonitorDir + platform::kPathSeparator + PlaylistOutputBaseFilename),
      PlaylistGeneratorFilename(kDefaultPlaylistGeneratorFilename) {}

namespace {

// One key of the settings file: an integer field with its range, or a text
// field with its size.
struct SettingKey {
  const char* name;
  std::int32_t Settings::*integer;
  std::string Settings::*text;
  std::size_t most;
  IntegerRange range;
};

constexpr SettingKey intKey(const char* name, std::int32_t Settings::*field) {
  return {name, field, nullptr, 0, IntegerRange()};
}
// A time in milliseconds: below its floor it would poll, ask or give up so fast
// that it harms (a core spent polling, a player asked hundreds of times a second).
constexpr SettingKey timingKey(const char* name, std::int32_t Settings::*field, std::int32_t floor,
                               const char* zeroMeans = nullptr) {
  return {name, field, nullptr, 0, IntegerRange{floor, zeroMeans}};
}
constexpr SettingKey textKey(const char* name, std::string Settings::*field, std::size_t most) {
  return {name, nullptr, field, most, IntegerRange()};
}

// The keys in the order in which a line's key is offered to them.
const SettingKey kKeys[] = {
    timingKey("AccessTimePollInterval", &Settings::AccessTimePollInterval, 10),
    // 0: every poll looks at every file.
    timingKey("AccessTimeFullPassInterval", &Settings::AccessTimeFullPassInterval, 0),
    timingKey("DelayBeforeSongCheck", &Settings::DelayBeforeSongCheck, 0),
    timingKey("SongCheckInterval", &Settings::SongCheckInterval, 100),
    timingKey("UserTimeout", &Settings::UserTimeout, 1000),
    textKey("BaseMonitorDir", &Settings::BaseMonitorDir, kMostPathCharacters),
    textKey("PlaylistTriggerFilename", &Settings::PlaylistTriggerFilename, kMostPathCharacters),
    textKey("PlaylistDummyFilename", &Settings::PlaylistDummyFilename, kMostPathCharacters),
    textKey("PlaylistOutputBaseFilename", &Settings::PlaylistOutputBaseFilename, kMostPathCharacters),
    textKey("PlaylistOutputFilename", &Settings::PlaylistOutputFilename, kMostPathCharacters),
    textKey("PlaylistGeneratorFilename", &Settings::PlaylistGeneratorFilename, kMostPathCharacters),
    timingKey("PlaylistGeneratorTimeout", &Settings::PlaylistGeneratorTimeout, 1000, "no limit"),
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

// The key of the table that key names, ignoring the case of A-Z; null: none.
const SettingKey* settingKey(const std::string& key) {
  for (const SettingKey& k : kKeys) {
    if (equalsIgnoringAsciiCase(k.name, key)) return &k;
  }
  return nullptr;
}

void offerSetting(WatcherContext& ctx, const std::string& key, const std::string& value) {
  const SettingKey* k = settingKey(key);
  if (k == nullptr) {
    reportBlanksAroundKey(ctx, key);
    return;
  }
  Settings& s = ctx.settings;
  platform::Result taken = k->integer != nullptr ? setIntSetting(ctx, k->name, value, s.*k->integer, k->range)
                                                 : setStringSetting(ctx, k->name, value, s.*k->text, k->most);
  if (taken) return;
  if (k->integer != nullptr) {
    logWarning(ctx, "[readConfigFile] Warning: value of %s %s, the line is skipped (%s stays %d)", k->name,
               taken.reason.c_str(), k->name, s.*k->integer);
  } else {
    logWarning(ctx, "[readConfigFile] Warning: value of %s %s, the line is skipped", k->name, taken.reason.c_str());
  }
}

// A line break or another control character in a value would end up in the job
// file or a player's request, where it splits a line: such a value is not taken.
bool holdsControlCharacters(const std::string& value) {
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

platform::Result controlCharacterRefusal() {
  return platform::Result::failure(platform::Outcome::kFailed,
                                   "holds a line break or another control character");
}

// A value that gives no digits would read as 0, which for a time means "at once,
// always": such a value is no number and is not taken.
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

platform::Result setStringSetting(WatcherContext& ctx, const char* keyName, const std::string& value,
                                  std::string& field, std::size_t most) {
  if (holdsControlCharacters(value)) return controlCharacterRefusal();
  field = value.substr(0, most);
  if (value.size() > most) {
    logWarning(ctx, "[setStringSetting] Warning: value of %s cut to %u characters", keyName,
               static_cast<unsigned>(most));
  }
  return platform::Result::success();
}

platform::Result setIntSetting(WatcherContext& ctx, const char* keyName, const std::string& value,
                               std::int32_t& field, IntegerRange range) {
  if (holdsControlCharacters(value)) return controlCharacterRefusal();
  if (!startsWithNumber(value)) return platform::Result::failure(platform::Outcome::kFailed, "is not a number");
  bool saturated = false;
  std::int32_t number = readSettingInteger(value, &saturated);
  if (saturated) logWarning(ctx, "[setIntSetting] Warning: value of %s out of range, %d used", keyName, number);
  if (number < range.floor && !(range.zeroMeans != nullptr && number == 0)) {
    std::string zero = range.zeroMeans != nullptr ? std::string(" (0: ") + range.zeroMeans + ")" : std::string();
    logWarning(ctx, "[setIntSetting] Warning: value of %s is below %d ms, %d used%s", keyName, range.floor,
               range.floor, zero.c_str());
    number = range.floor;
  }
  field = number;
  return platform::Result::success();
}

std::string settingsPath(const WatcherContext& ctx) {
  return ctx.configPath.empty() ? ctx.programDir + kSettingsFileName : ctx.configPath;
}

platform::Result readConfigFile(WatcherContext& ctx) {
  std::string path = settingsPath(ctx);
  std::string bytes;
  platform::Result read = ctx.files.readFile(path, &bytes);
  if (!read) {
    logMessage(ctx, "[readConfigFile] WARNING: Unable to open config file, using defaults (was looking for %s): %s",
               path.c_str(), read.reason.c_str());
    return read;
  }
  // A file saved as UTF-8 with its byte-order mark (as Notepad saves it) is read
  // as UTF-8: the mark goes, and the text is taken into the program's own
  // encoding (on Windows the system's code page, as a file without the mark).
  const char kUtf8Mark[] = "\xEF\xBB\xBF";
  if (bytes.compare(0, 3, kUtf8Mark) == 0) bytes = platform::nativeTextFromUtf8(bytes.substr(3));
  std::string text = asText(bytes);
  std::string line;
  for (std::size_t at = 0; nextLine(text, &at, &line);) readSettingLine(ctx, line);
  logMessage(ctx, "[readConfigFile] Processed config file %s", path.c_str());
  return platform::Result::success();
}

}  // namespace core
