// The songlib program on the Ogg Vorbis files FFmpeg refuses: the second decoder
// (libvorbisfile) reads one, named beyond ASCII, and it is analysed; one that
// neither decoder reads cannot be decoded, for both decoders' reasons.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "songlib/catalog.h"
#include "testing/audio_tools.h"
#include "testing/ogg_pages.h"
#include "testing/temp_dir.h"
#include "testing/test_audio.h"

namespace songlib {
namespace {

using testing_support::TempDir;

std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs songlib on the catalog in dir; true when it ended with success, else its
// standard error is shown.
bool songlib(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"--db", dir.file("songlib.db")});
  const platform::ProcessResult result = platform::systemProcessRunner().runAndWait({SONGLIB_PROGRAM, args, {}});
  EXPECT_EQ(result.exitCode, 0) << "songlib " << args[2] << ": " << result.reason << result.errorOutput;
  return result.exitCode == 0;
}

TEST(SecondDecoderProgramTest, AnOggVorbisFileThatFfmpegRefusesIsAnalysedAndOneNeitherReadsSaysBoth) {
  TempDir dir;
  const std::string wav = testing_support::test_audio::makeWithSox(
      dir, "sweep.wav", "-n -r 44100 -c 2 -b 16 %o synth 14 sine 220-880 pinknoise tremolo 3 40 vol 0.4");
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(testing_support::runAudioTool("/usr/bin/oggenc", {"-Q", "-o", dir.file("sweep.ogg"), wav}));
  const std::string ogg = readFile(dir.file("sweep.ogg"));
  dir.write("music/Réfusé par FFmpeg.ogg", testing_support::ogg_pages::withRepeatedHeaders(ogg));
  dir.write("music/Headers only.ogg", testing_support::ogg_pages::headersOnly(ogg));

  ASSERT_TRUE(songlib(dir, {"root", "add", dir.file("music"), "\\\\PC\\music"}));
  ASSERT_TRUE(songlib(dir, {"scan"}));
  ASSERT_TRUE(songlib(dir, {"analyse", "--jobs", "2"}));

  std::unique_ptr<Catalog> catalog;
  ASSERT_TRUE(Catalog::open(dir.file("songlib.db"), false, &catalog).ok);
  CatalogStats stats;
  ASSERT_TRUE(catalog->stats(&stats).ok);
  EXPECT_EQ(stats.analysed, 1) << "the file FFmpeg refuses was not analysed";
  std::vector<StoredFailure> failures;
  ASSERT_TRUE(catalog->analysisFailures(analysis::AnalysisStatus::cannotDecode, &failures).ok);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, dir.file("music/Headers only.ogg"));
  EXPECT_NE(failures[0].reason.find("FFmpeg: "), std::string::npos) << failures[0].reason;
  EXPECT_NE(failures[0].reason.find("; libvorbisfile: no audio decoded"), std::string::npos) << failures[0].reason;
}

}  // namespace
}  // namespace songlib
