#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

/// Reads ctx.configPath (empty: programDir + "sentrel.cfg") into ctx.settings. 0 when the file was read to
/// its end, 1 when it cannot be opened (every field keeps its value). Logs through
/// ctx; a line whose key is one of ours but for a blank or tab around it is not
/// read, and the log names that key. User-interface thread, before the
/// monitoring thread exists.
int readConfigFile(WatcherContext& ctx);

/// When key equals keyName ignoring the case of A-Z: copies value into field, cut
/// to most characters (a cut is logged with the key's name, never the value), and
/// returns 0; a value holding a control character (CR, LF, tab, ...) is not
/// copied, and a line naming the key says so. Otherwise returns 1 and changes
/// nothing.
int setStringSetting(WatcherContext& ctx, const char* keyName, const std::string& key,
                     const std::string& value, std::string& field, std::size_t most);

/// When key equals keyName ignoring the case of A-Z: stores the integer reading of
/// value (saturated to the signed 32-bit range) and returns 0; a value beyond
/// that range, or without digits (read as 0), is logged with the key's name, and
/// one holding a control character is not stored (logged too). Otherwise returns
/// 1 and changes nothing.
int setIntSetting(WatcherContext& ctx, const char* keyName, const std::string& key,
                  const std::string& value, std::int32_t& field);

/// The keys of the settings file, in the order in which a line's key is offered
/// to them.
std::vector<std::string> settingKeyNames();

/// The integer reading of a value: leading white space skipped, an optional sign,
/// then decimal digits up to the first non-digit; no digits read as 0. Values
/// beyond the signed 32-bit range saturate and set *saturated.
std::int32_t readSettingInteger(const std::string& value, bool* saturated);

}  // namespace core
