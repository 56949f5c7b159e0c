// The settings file as the watcher reads it at start-up. Properties: the file
// reads to its end; every text setting stays within its size and holds no control
// character (it would split a line of the job file or of a player's request);
// every time is at its floor or above (0 only where it switches a limit off); no
// log line holds a control character.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings.h"
#include "fuzz/fuzz_check.h"
#include "testing/test_watcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::TestWatcher w;
  w.ctx.programDir = "/opt/sentrel/";
  w.files.files["/opt/sentrel/sentrel.cfg"] = std::string(reinterpret_cast<const char*>(data), size);
  fuzz::check(core::readConfigFile(w.ctx).ok(), "a readable settings file is read to its end");

  const core::Settings& s = w.ctx.settings;
  const struct {
    const std::string& value;
    std::size_t most;
  } texts[] = {
      {s.BaseMonitorDir, core::kMostPathCharacters},
      {s.PlaylistTriggerFilename, core::kMostPathCharacters},
      {s.PlaylistDummyFilename, core::kMostPathCharacters},
      {s.PlaylistOutputBaseFilename, core::kMostPathCharacters},
      {s.PlaylistOutputFilename, core::kMostPathCharacters},
      {s.PlaylistGeneratorFilename, core::kMostPathCharacters},
      {s.ATPassword, core::kMostPasswordCharacters},
      {s.MsgLine1ChooseSong, core::kMostMessageCharacters},
      {s.MsgLine2ChooseSong, core::kMostMessageCharacters},
      {s.MsgLine1Successful, core::kMostMessageCharacters},
      {s.MsgLine2Successful, core::kMostMessageCharacters},
      {s.MsgLine1Failed, core::kMostMessageCharacters},
      {s.MsgLine2Failed, core::kMostMessageCharacters},
      {s.MsgLine1Busy, core::kMostMessageCharacters},
      {s.MsgLine2Busy, core::kMostMessageCharacters},
      {s.MsgLine1Timeout, core::kMostMessageCharacters},
      {s.MsgLine2Timeout, core::kMostMessageCharacters},
  };
  for (const auto& text : texts) {
    fuzz::check(text.value.size() <= text.most, "a text setting stays within its size");
    fuzz::check(!fuzz::holdsControlCharacter(text.value), "no text setting holds a control character");
  }
  fuzz::check(s.AccessTimePollInterval >= 10 && s.AccessTimeFullPassInterval >= 0 && s.DelayBeforeSongCheck >= 0 &&
                  s.SongCheckInterval >= 100 && s.UserTimeout >= 1000 &&
                  (s.PlaylistGeneratorTimeout == 0 || s.PlaylistGeneratorTimeout >= 1000),
              "every time is at its floor or above");
  fuzz::checkLogLines(w.lines());
  return 0;
}
