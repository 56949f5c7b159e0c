// From the player's song to the generator's job: a settings file that names the
// playlist path, then a song check whose status reply names a SourceID. When the
// watcher runs the generator, the job the generator reads back must hold exactly
// the fields the watcher meant: the basis "song", the path below the share, the
// playlist path of the settings and the result file beside the watcher's state.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"
#include "fuzz/fuzz_check.h"
#include "generator/job_file.h"
#include "generator/result_file.h"
#include "sequence/generation_sequence.h"
#include "testing/fake_background_calls.h"
#include "testing/test_watcher.h"

namespace {

const char kPlayer[] = "127.0.0.2";
const char kProgramDir[] = "/opt/sentrel/";
const char kStateDir[] = "/var/lib/sentrel/";

bool sameJob(const generator::GeneratorJob& a, const generator::GeneratorJob& b) {
  return a.basis == b.basis && a.matchName == b.matchName && a.playlistPath == b.playlistPath &&
         a.resultPath == b.resultPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string playlistPath = input.ConsumeRandomLengthString(600);
  const std::string sourceId = input.ConsumeRemainingBytesAsString().substr(0, 1500);

  testing_support::TestWatcher w;
  w.ctx.programDir = kProgramDir;
  w.ctx.stateDir = kStateDir;
  w.files.files[std::string(kProgramDir) + "sentrel.cfg"] = "PlaylistOutputFilename=" + playlistPath + "\n";
  core::readConfigFile(w.ctx);
  const core::Settings& s = w.ctx.settings;
  w.processes.installed.push_back(kProgramDir + s.PlaylistGeneratorFilename);
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n[Status]\r\nState=Playing\r\nSourceID=" +
                            sourceId + "\r\n[End Status]\r\n";
  // Nothing plays when the sequence begins; the song is started afterwards.
  w.network.replyFor[kPlayer] = "HTTP/1.0 200 OK\r\n\r\n[Status]\r\nState=Stopped\r\nSourceID=\r\n[End Status]\r\n";

  std::optional<generator::GeneratorJob> read;
  w.processes.onRun = [&](const testing_support::FakeProcessStart& start) {
    fuzz::check(start.args.size() == 1, "the generator gets one argument, the job file");
    generator::GeneratorJob job;
    fuzz::check(generator::readGeneratorJobFile(w.files, start.args[0], &job).ok, "the generator reads its job");
    read = job;
  };
  testing_support::FakeBackgroundCalls background;
  sequence::Players players(w.ctx, background);
  sequence::GenerationSequence sequence;
  sequence::logAccessTrigger(w.ctx, sequence,
                             s.BaseMonitorDir + "/" + kPlayer + "/" + s.PlaylistTriggerFilename);
  sequence::serveTriggers(w.ctx, sequence, players);
  // Lines the value brought along may have moved the trigger or the player.
  if (sequence.active != 1 || sequence.host != kPlayer) return 0;
  w.network.replyFor[kPlayer] = reply;
  w.clock.advance(static_cast<std::uint32_t>(s.DelayBeforeSongCheck) + 1);
  sequence::handlePlaylistUI(w.ctx, sequence, players);
  fuzz::checkLogLines(w.lines());
  if (!read) return 0;

  // The watcher stores the reply as text: a NUL byte ends it.
  std::optional<std::string> playing = sequence::sourceIdOf(reply.c_str());
  fuzz::check(playing.has_value(), "a run is for the song the player named");
  std::optional<std::string> match = sequence::matchName(*playing);
  fuzz::check(match.has_value(), "a run is for a song with a path below a share");
  generator::GeneratorJob meant{"song", *match, s.PlaylistOutputFilename,
                                std::string(kStateDir) + generator::GeneratorResultFile};
  fuzz::check(sameJob(*read, meant), "the generator reads the job the watcher meant");
  return 0;
}
