#include <vector>

#include "atlink/at_commands.h"
#include "core/ascii.h"
#include "core/event_log.h"
#include "monitor/base_name.h"
#include "platform/clock.h"
#include "sequence/generation_sequence.h"
#include "sequence/player_step.h"

namespace sequence {
namespace {

constexpr int kStatusReplySize = 4096;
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

void checkSongChoice(core::WatcherContext& ctx, GenerationSequence& sequence, PlayerStep& step) {
  core::logMessage(ctx, "[handlePlaylistUI] Playlist generation: Checking to see if user chose a song yet");
  std::vector<char> reply(kStatusReplySize);
  if (step.status(sequence.host, reply.data(), kStatusReplySize) != 0) return;
  std::optional<std::string> sourceId = sourceIdOf(reply.data());
  if (!sourceId) return;
  std::string playing(monitor::baseName(*sourceId));
  core::logMessage(ctx, "[handlePlaylistUI] Playlist generation: File is playing: %s",
                   core::printableText(playing).c_str());
  // The song that just failed, still reported, is no new choice: a new run would
  // stop the player again and hide the failure message before it can be read.
  if (sequence.failedSourceId == *sourceId) return;
  sequence.failedSourceId.reset();
  // Nothing playing (the player was stopped and cleared) is no choice, as the
  // placeholder is none.
  if (sourceId->empty() || core::equalsIgnoringAsciiCase(playing, ctx.settings.PlaylistDummyFilename)) return;
  generatePlaylist(ctx, sequence, "song", *sourceId);
}

}  // namespace

std::optional<std::string> sourceIdOf(const std::string& reply) {
  std::size_t at = reply.find(kSourceIdField);
  if (at == std::string::npos) return std::nullopt;
  at += sizeof kSourceIdField - 1;
  std::size_t end = reply.find_first_of("\r\n", at);
  return reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void handlePlaylistUI(core::WatcherContext& ctx, GenerationSequence& sequence) {
  const core::Settings& s = ctx.settings;
  std::uint32_t now = ctx.clock.ticks();
  if (sequence.active == 0) return;
  std::int32_t elapsed = signedDifference(now, sequence.startTick);
  if (elapsed > s.UserTimeout) {
    sequence.active = 0;
    atlink::ATSetMessage(ctx, sequence.host, s.MsgLine1Timeout, s.MsgLine2Timeout, s.MsgDelayTimeout);
    core::logMessage(ctx, "[handlePlaylistUI] Playlist generation: No song chosen on %s within %d ms, sequence ended",
                     sequence.host.c_str(), s.UserTimeout);
    return;
  }
  if (elapsed <= s.DelayBeforeSongCheck) return;
  if (!songCheckDue(s, sequence, now)) return;
  PlayerStep step(ctx, "handlePlaylistUI");
  checkSongChoice(ctx, sequence, step);
  endIfPlayerHung(ctx, sequence, step, "handlePlaylistUI");
  // Read anew: the status request and a generation run may have taken long.
  sequence.lastSongCheckTick = ctx.clock.ticks();
  sequence.songChecked = true;
}

}  // namespace sequence
