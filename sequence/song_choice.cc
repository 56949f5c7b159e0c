#include "sequence/song_choice.h"

#include "atlink/at_commands.h"
#include "core/ascii.h"
#include "core/event_log.h"
#include "monitor/base_name.h"
#include "platform/clock.h"
#include "sequence/generation_sequence.h"
#include "sequence/player_step.h"

namespace sequence {
namespace {

const char kSourceIdField[] = "SourceID=";

std::int32_t signedDifference(std::uint32_t later, std::uint32_t earlier) {
  return static_cast<std::int32_t>(later - earlier);
}

// A check is due when more than SongCheckInterval has passed since the last one.
// No check yet, or one so far back that the difference reads negative (2^31 ms or
// more), counts as long enough ago.
bool songCheckDue(const core::Settings& s, const GenerationSequence& sequence, std::uint32_t now) {
  if (!sequence.songChecked) return true;
  std::int32_t sinceCheck = signedDifference(now, sequence.lastSongCheckTick);
  return sinceCheck < 0 || sinceCheck > s.SongCheckInterval;
}

void checkSongChoice(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players, PlayerStep& step) {
  core::logMessage(ctx, "[handlePlaylistUI] Playlist generation: Checking to see if user chose a song yet");
  std::optional<std::string> chosen = chosenSong(ctx, sequence, step, "handlePlaylistUI");
  if (chosen) generatePlaylist(ctx, sequence, players, "song", *chosen);
}

// The timeout message; the sequence has ended already.
void endUnanswered(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players) {
  const core::Settings& s = ctx.settings;
  sequence.active = 0;
  PlayerStep(ctx, players, sequence.host)
      .message(s.MsgLine1Timeout, s.MsgLine2Timeout, s.MsgDelayTimeout);
  core::logMessage(ctx, "[handlePlaylistUI] Playlist generation: No song chosen on %s within %d ms, sequence ended",
                   core::printableText(sequence.host).c_str(), s.UserTimeout);
}

}  // namespace

std::optional<std::string> chosenSong(core::WatcherContext& ctx, GenerationSequence& sequence, PlayerStep& step,
                                      const char* tag) {
  std::string reply;
  if (!step.status(&reply)) return std::nullopt;
  std::optional<std::string> sourceId = sourceIdOf(reply);
  if (!sequence.baselineTaken) {
    // A status without the field names nothing playing.
    sequence.baselineTaken = true;
    sequence.notChosen = sourceId.value_or(std::string());
    std::string before = core::printableText(std::string(monitor::baseName(*sequence.notChosen)));
    core::logMessage(ctx, "[%s] Playlist generation: File playing before the choice: %s", tag, before.c_str());
    return std::nullopt;
  }
  if (!sourceId) return std::nullopt;
  std::string playing = core::printableText(std::string(monitor::baseName(*sourceId)));
  core::logMessage(ctx, "[%s] Playlist generation: File is playing: %s", tag, playing.c_str());
  // Still the song of before, or the one that just failed: a new run would stop
  // the player again and hide the failure message before it can be read.
  if (sequence.notChosen == *sourceId) return std::nullopt;
  sequence.notChosen.reset();
  // Nothing playing is no choice, as the placeholder is none.
  if (sourceId->empty() || core::equalsIgnoringAsciiCase(monitor::baseName(*sourceId),
                                                         ctx.settings.PlaylistDummyFilename)) {
    return std::nullopt;
  }
  return sourceId;
}

std::optional<std::string> sourceIdOf(const std::string& reply) {
  std::size_t at = reply.find(kSourceIdField);
  if (at == std::string::npos) return std::nullopt;
  at += sizeof kSourceIdField - 1;
  std::size_t end = reply.find_first_of("\r\n", at);
  return reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void handlePlaylistUI(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players) {
  const core::Settings& s = ctx.settings;
  std::uint32_t now = ctx.clock.ticks();
  if (sequence.active == 0) return;
  std::int32_t elapsed = signedDifference(now, sequence.startTick);
  if (elapsed > s.UserTimeout) {
    endUnanswered(ctx, sequence, players);
    return;
  }
  if (elapsed <= s.DelayBeforeSongCheck) return;
  if (!songCheckDue(s, sequence, now)) return;
  PlayerStep step(ctx, players, sequence.host);
  checkSongChoice(ctx, sequence, players, step);
  endIfPlayerLost(ctx, sequence, step, "handlePlaylistUI");
  // Read anew: the status request and a generation run may have taken long.
  sequence.lastSongCheckTick = ctx.clock.ticks();
  sequence.songChecked = true;
}

}  // namespace sequence
