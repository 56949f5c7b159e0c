#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "monitor/sequence_hooks.h"
#include "sequence/background_calls.h"
#include "sequence/players.h"

namespace sequence {

/// The one playlist-generation sequence: which player it runs for and since when.
/// Monitoring thread only.
struct GenerationSequence {
  int active = 0;                      ///< 1 while a sequence runs
  std::string host;                    ///< player of the running (or last) sequence
  std::uint32_t startTick = 0;         ///< when the running sequence started
  std::uint32_t lastSongCheckTick = 0; ///< when the last song check ended
  bool songChecked = false;            ///< false until the first song check ever
  /// false until a status of the running sequence has named what the player
  /// plays: the first such status is the baseline, never a choice.
  bool baselineTaken = false;
  /// The source id that is no choice while the player still names it: what the
  /// baseline named (the song the player played before the sequence began),
  /// later the song of a run that failed. Forgotten once the player names
  /// anything else, so that the same song started anew is a choice.
  std::optional<std::string> notChosen;
  /// The players whose trigger was read in this pass, each once, in table
  /// order; served after the pass by serveTriggers.
  std::vector<std::string> triggers;
};

/// Most characters of a player's host name.
constexpr std::size_t kMostHostCharacters = 255;

/// The name of the directory that directly holds the file at path; nothing when
/// the path has no such directory (no separator, or only one at its start).
std::optional<std::string> atHostFromPath(const std::string& path);

/// The second half of logAccess: when path is a player's trigger playlist, takes
/// note of the player for serveTriggers; one line when the trigger lies in no
/// player's folder.
void logAccessTrigger(core::WatcherContext& ctx, GenerationSequence& sequence, const std::string& path);

/// Serves the triggers of the pass: while a sequence runs every other player
/// gets the busy answer, in the background; otherwise one player gets the
/// sequence (of several, the first to answer its status) and each of the
/// others that answers the busy answer. A player that rests is not called.
void serveTriggers(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players);

/// The tick of the running sequence, once per poll pass: ends it after
/// UserTimeout, and from DelayBeforeSongCheck on looks every SongCheckInterval at
/// what the player plays and hands a chosen song to generatePlaylist.
void handlePlaylistUI(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players);

/// The value of the first "SourceID=" field of a status reply: up to the first
/// CR, LF or the end. Nothing when the reply has no such field.
std::optional<std::string> sourceIdOf(const std::string& reply);

/// The path below the share of a player's source id \\server\share\path; nothing
/// when the id has no server and share part to take away, or nothing below it.
std::optional<std::string> matchName(const std::string& sourceId);

/// One generation run for the song sourceId: job file, generator, then the
/// playlist queued and played, or the failure shown. Ends the sequence on
/// success, on the two hard failures and when the player is lost; leaves it
/// running otherwise.
void generatePlaylist(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players,
                      const std::string& type, const std::string& sourceId);

/// The sequence as the monitoring loop calls it, with its calls in the
/// background on threads of their own.
class PlaylistSequence : public monitor::SequenceHooks {
 public:
  explicit PlaylistSequence(core::WatcherContext& ctx)
      : ctx_(ctx), background_(createThreadCalls()), players_(ctx, *background_) {}

  void afterAccess(const std::string& path) override { logAccessTrigger(ctx_, sequence_, path); }
  void handlePlaylistUI() override {
    serveTriggers(ctx_, sequence_, players_);
    sequence::handlePlaylistUI(ctx_, sequence_, players_);
  }
  /// A busy answer under way reads the settings too: they are not read again
  /// until it has ended.
  bool sequenceActive() override { return sequence_.active != 0 || players_.callsUnderWay(); }
  void afterMonitoring() override { players_.finish(); }

 private:
  core::WatcherContext& ctx_;
  std::unique_ptr<BackgroundCalls> background_;
  Players players_;
  GenerationSequence sequence_;
};

}  // namespace sequence
