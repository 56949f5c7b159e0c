#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace core {

struct WatcherContext;

/// The watcher's settings, one field per key of "sentrel.cfg", in the order in
/// which the keys are compared. Filled with the built-in defaults on construction;
/// readConfigFile overwrites the fields named in the file, once, before the
/// monitoring thread starts; read-only afterwards.
struct Settings {
  Settings();

  std::int32_t AccessTimePollInterval = 100;
  std::int32_t AccessTimeFullPassInterval = 60000;
  std::int32_t DelayBeforeSongCheck = 5000;
  std::int32_t SongCheckInterval = 2000;
  std::int32_t UserTimeout = 120000;
  std::string BaseMonitorDir;
  std::string PlaylistTriggerFilename = "!Generate Playlist Based on Song.m3u";
  std::string PlaylistDummyFilename = "please wait.wav";
  std::string PlaylistOutputBaseFilename = "Auto Generated Playlist.m3u";
  std::string PlaylistOutputFilename;
  std::string PlaylistGeneratorFilename;
  /// Milliseconds a generator run may take before it is ended; 0 or less: no limit.
  std::int32_t PlaylistGeneratorTimeout = 120000;
  std::string ATPassword;
  std::string MsgLine1ChooseSong = "Choose a song to generate an ";
  std::string MsgLine2ChooseSong = "instant-mix playlist from.";
  std::int32_t MsgDelayChooseSong = 3;
  std::string MsgLine1Successful = "Playlist generation was successful.";
  std::string MsgLine2Successful = "Now playing: Auto Generated Playlist.m3u";
  std::int32_t MsgDelaySuccessful = 3;
  std::string MsgLine1Failed = "Sorry, the song you chose was not";
  std::string MsgLine2Failed = "mixable.  Please choose another one.";
  std::int32_t MsgDelayFailed = 5;
  std::string MsgLine1Busy = "Someone is currently making a playlist";
  std::string MsgLine2Busy = "on another AudioTron.  Please try again.";
  std::int32_t MsgDelayBusy = 3;
  std::string MsgLine1Timeout = "It's been awhile and you haven't chosen";
  std::string MsgLine2Timeout = "a song.  You'll need to start over now.";
  std::int32_t MsgDelayTimeout = 3;
};

/// Most characters of the text fields.
constexpr std::size_t kMostPathCharacters = 259;
constexpr std::size_t kMostPasswordCharacters = 127;
constexpr std::size_t kMostMessageCharacters = 43;

/// Name of the settings file in the program directory.
extern const char kSettingsFileName[];

/// The settings file that readConfigFile reads: ctx.configPath, or programDir +
/// "sentrel.cfg" when that is empty.
std::string settingsPath(const WatcherContext& ctx);

/// Reads settingsPath(ctx) into ctx.settings. Fails, with the system's reason,
/// when the file cannot be opened or read; every field then keeps its value.
/// Logs through ctx: the file read, and each line whose value is not taken as
/// written (refused, cut, raised to its floor), naming the key, never the value;
/// a line whose key is one of ours but for a blank or tab around it is not read,
/// and the log names that key. The monitoring thread does not run meanwhile:
/// before it starts, or on it, between its passes (a reload).
platform::Result readConfigFile(WatcherContext& ctx);

/// Copies value into the text field of the key keyName, cut to most characters
/// (a cut is logged with the key's name, never the value). Fails, storing
/// nothing, when value holds a control character (CR, LF, tab, ...).
platform::Result setStringSetting(WatcherContext& ctx, const char* keyName, const std::string& value,
                                  std::string& field, std::size_t most);

/// What an integer setting may hold: a value below floor (milliseconds) is
/// raised to it; where zeroMeans is set, 0 stays 0 though the floor is higher,
/// and zeroMeans says what it does ("no limit").
struct IntegerRange {
  std::int32_t floor = INT32_MIN;
  const char* zeroMeans = nullptr;
};

/// Stores the integer reading of value into the integer field of the key keyName:
/// saturated to the signed 32-bit range and raised to the range's floor, each
/// logged with the key's name and the value used. Fails, storing nothing, when
/// value is not a number (no digit after the leading blanks and a sign) or holds
/// a control character.
platform::Result setIntSetting(WatcherContext& ctx, const char* keyName, const std::string& value,
                               std::int32_t& field, IntegerRange range = IntegerRange());

/// The keys of the settings file, in the order in which a line's key is offered
/// to them.
std::vector<std::string> settingKeyNames();

/// The integer reading of a value: leading white space skipped, an optional sign,
/// then decimal digits up to the first non-digit; no digits read as 0. Values
/// beyond the signed 32-bit range saturate and set *saturated.
std::int32_t readSettingInteger(const std::string& value, bool* saturated);

}  // namespace core
