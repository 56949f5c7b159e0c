#include <atomic>
#include <memory>

#include "core/ascii.h"
#include "core/event_log.h"
#include "generator/job_file.h"
#include "generator/result_file.h"
#include "monitor/base_name.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/stop_event.h"
#include "sequence/generation_sequence.h"
#include "sequence/generator_lines.h"
#include "sequence/player_step.h"

namespace sequence {
namespace {

const char kFailedLine1[] = "Playlist generation failed:";

// The hard failures end the sequence: the player is told and the user starts over.
void endWithFailure(GenerationSequence& sequence, PlayerStep& step, const char* line2) {
  step.message(kFailedLine1, line2, 5);
  sequence.active = 0;
}

// The run failed and the sequence goes on: the user may choose another song.
void tellNotMixable(core::WatcherContext& ctx, GenerationSequence& sequence, PlayerStep& step,
                    const std::string& sourceId) {
  const core::Settings& s = ctx.settings;
  sequence.notChosen = sourceId;
  step.message(s.MsgLine1Failed, s.MsgLine2Failed, s.MsgDelayFailed);
}

// true when the watcher has been asked to stop.
bool stopRequested(core::WatcherContext& ctx) {
  std::shared_ptr<platform::StopEvent> event = std::atomic_load(&ctx.stopEvent);
  return event && event->wait(0) == platform::WaitResult::kSignalled;
}

// Runs the generator within PlaylistGeneratorTimeout; it is ended at that limit
// and when the watcher stops.
platform::ProcessEnd runGenerator(core::WatcherContext& ctx, const std::string& jobPath) {
  std::string program = ctx.programDir + ctx.settings.PlaylistGeneratorFilename;
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Generating playlist via %s", program.c_str());
  // What the generator has to say (its message boxes) arrives on its standard
  // error; a generator that floods it does not flood the log.
  GeneratorLines lines(ctx);
  platform::ProcessRequest request{program, {jobPath}, [&lines](const std::string& line) { lines.add(line); }};
  std::int32_t limit = ctx.settings.PlaylistGeneratorTimeout;
  request.timeLimitMs = limit > 0 ? static_cast<std::uint32_t>(limit) : 0;
  request.stopRequested = [&ctx] { return stopRequested(ctx); };
  platform::ProcessResult run = ctx.processes.runAndWait(request);
  lines.finish();
  if (!run.started()) {
    core::logMessage(ctx, "[generatePlaylist] Error: Unable to start %s: %s; PlaylistGeneratorFilename names it, in "
                     "the watcher's folder", program.c_str(), run.reason.c_str());
  } else if (run.end == platform::ProcessEnd::kTimedOut) {
    core::logMessage(ctx,
                     "[generatePlaylist] Error: The generator did not end within %d ms (PlaylistGeneratorTimeout) "
                     "and was ended",
                     limit);
  } else if (run.end == platform::ProcessEnd::kStopped) {
    core::logMessage(ctx, "[generatePlaylist] The watcher is stopping: the generator was ended");
  }
  return run.end;
}

// A result file that is there but cannot be removed may still hold the word of
// an earlier run, which would be read as this run's: false (logged) then.
bool deleteResultFile(core::WatcherContext& ctx, const std::string& resultPath) {
  platform::Result deleted = ctx.files.deleteFile(resultPath);
  if (deleted || deleted.outcome == platform::Outcome::kNotFound) return true;
  core::logMessage(ctx,
                   "[generatePlaylist] Error: Unable to delete result file '%s': %s; the generator is not started, "
                   "so that an old result is not taken for a new one",
                   resultPath.c_str(), deleted.reason.c_str());
  return false;
}

void playGeneratedPlaylist(core::WatcherContext& ctx, GenerationSequence& sequence, PlayerStep& step) {
  const core::Settings& s = ctx.settings;
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Successfully created playlist!");
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Queuing the playlist");
  step.queueFile("list", s.PlaylistOutputBaseFilename);
  if (!step.going()) return;
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Issuing play command");
  step.message(s.MsgLine1Successful, s.MsgLine2Successful, s.MsgDelaySuccessful);
  step.command("play");
  sequence.active = 0;
}

// Stop, clear and the generation message: the player is ready for the run. false
// when the player is lost: the run then goes no further.
bool preparePlayer(core::WatcherContext& ctx, PlayerStep& step, const std::string& sourceId) {
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Issuing stop command");
  step.command("stop");
  if (!step.going()) return false;
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Issuing clear command");
  step.command("clear");
  if (!step.going()) return false;
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Setting 'generation' message");
  std::string fileName(monitor::baseName(sourceId));
  step.message("Generating playlist from:", fileName, 10);
  return step.going();
}

void runGeneration(core::WatcherContext& ctx, GenerationSequence& sequence, PlayerStep& step,
                   const std::string& type, const std::string& sourceId) {
  if (!preparePlayer(ctx, step, sourceId)) return;

  // A source id without a share part (nothing playing, an internet stream) would
  // match the first song of any library: it is no song to mix.
  std::optional<std::string> match = matchName(sourceId);
  if (!match) {
    core::logMessage(ctx, "[generatePlaylist] Error: '%s' is no file on a share, nothing to match",
                     core::printableText(sourceId).c_str());
    tellNotMixable(ctx, sequence, step, sourceId);
    return;
  }

  std::string resultPath = ctx.stateDir + generator::GeneratorResultFile;
  if (!deleteResultFile(ctx, resultPath)) {
    endWithFailure(sequence, step, "Unable to open result file.");
    return;
  }
  std::string jobPath = ctx.stateDir + generator::GeneratorJobFile;
  generator::GeneratorJob job{type, *match, ctx.settings.PlaylistOutputFilename, resultPath};
  platform::Result written = generator::writeGeneratorJobFile(ctx.files, jobPath, job);
  if (!written) {
    core::logMessage(ctx, "[generatePlaylist] Error: Unable to write config file '%s': %s", jobPath.c_str(),
                     written.reason.c_str());
    endWithFailure(sequence, step, "Unable to write config file.");
    return;
  }
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Filename from AT is %s",
                   core::printableText(sourceId).c_str());
  core::logMessage(ctx, "[generatePlaylist] Playlist generation: Trying to match filename %s",
                   core::printableText(*match).c_str());
  platform::ProcessEnd end = runGenerator(ctx, jobPath);
  if (end == platform::ProcessEnd::kStopped) {
    // The watcher is going: the sequence ends without a word to the player, so
    // that the stop is not held up by it.
    sequence.active = 0;
    return;
  }
  if (end == platform::ProcessEnd::kTimedOut) {
    // Whatever it may have written is not trusted: the run failed.
    endWithFailure(sequence, step, "Unable to open result file.");
    return;
  }

  std::string word;
  platform::Result read = generator::readResultWord(ctx.files, resultPath, &word);
  if (!read) {
    core::logMessage(ctx, "[generatePlaylist] Error: Unable to open result file '%s': %s; the generator wrote no "
                     "result (the lines above say why)", resultPath.c_str(), read.reason.c_str());
    endWithFailure(sequence, step, "Unable to open result file.");
    return;
  }
  if (generator::isSuccessResult(word)) {
    playGeneratedPlaylist(ctx, sequence, step);
  } else {
    tellNotMixable(ctx, sequence, step, sourceId);
  }
}

}  // namespace

std::optional<std::string> matchName(const std::string& sourceId) {
  // Two backslashes, a server name, a backslash, a share name and a backslash; an
  // id of another form would match a song below some other folder.
  if (sourceId.compare(0, 2, "\\\\") != 0) return std::nullopt;
  std::size_t server = sourceId.find('\\', 2);
  if (server == std::string::npos || server == 2) return std::nullopt;
  std::size_t share = sourceId.find('\\', server + 1);
  if (share == std::string::npos || share == server + 1 || share + 1 >= sourceId.size()) return std::nullopt;
  return sourceId.substr(share + 1);
}

void generatePlaylist(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players,
                      const std::string& type, const std::string& sourceId) {
  if (type != "song") {
    core::logMessage(ctx, "[generatePlaylist] ERROR - unknown playlist type %s", type.c_str());
    return;
  }
  PlayerStep step(ctx, players, sequence.host);
  runGeneration(ctx, sequence, step, type, sourceId);
  endIfPlayerLost(ctx, sequence, step, "generatePlaylist");
}

}  // namespace sequence
