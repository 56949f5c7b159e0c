/*
 * Decodes short generated songs and checks the samples, lengths and error texts that come back.
 * Sources are synthesised with SoX, encoded by tools called at fixed paths under /usr/bin, or
 * written byte by byte, and live in a temporary directory made anew for each test. Since lossy
 * coding shifts samples, most checks compare the loudness of a window inside the song with the
 * value computed from the sine's amplitude. Sample-exact comparison is kept for two decodes of one
 * file. Sample positions count at the analysis rate of 22050, so 11025 is half a second in.
 */
#include "songlib/analysis/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "songlib/analysis/vorbis_file.h"
#include "testing/audio_tools.h"
#include "testing/ogg_pages.h"
#include "testing/test_audio.h"

namespace songlib::analysis {
namespace {

using testing_support::runAudioTool;
using testing_support::ogg_pages::headersOnly;
using testing_support::ogg_pages::withRepeatedHeaders;
using testing_support::test_audio::makeWithSox;
using testing_support::test_audio::synthesise;

// Root mean square of the samples from from up to but not including to. Nothing is checked: to
// must be greater than from, or the division is by zero, and must not pass the end of samples.
double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

TEST(DecoderTest, EveryFormatDecodesToMonoAtTheAnalysisRate) {
  testing_support::TempDir dir;
  const std::string wav = synthesise(dir, "tone.wav", "synth 3 sine 440 vol 0.5");
  ASSERT_FALSE(wav.empty());
  // An empty encoder marks the WAV itself, which already exists. The other rows encode that same
  // WAV, so it has to be made before the loop.
  const struct {
    const char* name;
    std::string encoder;
    std::vector<std::string> args;
  } cases[] = {
      {"tone.wav", "", {}},
      {"tone.flac", "/usr/bin/flac", {"-s", "-f", "-o", dir.file("tone.flac"), wav}},
      {"tone.mp3", "/usr/bin/lame", {"--quiet", wav, dir.file("tone.mp3")}},
      {"tone.ogg", "/usr/bin/oggenc", {"-Q", "-o", dir.file("tone.ogg"), wav}},
  };
  for (const auto& c : cases) {
    if (!c.encoder.empty()) {
      ASSERT_TRUE(runAudioTool(c.encoder, c.args)) << c.name;
    }
    const DecodedAudio audio = decodeAudioFile(dir.file(c.name));
    ASSERT_TRUE(audio.ok) << c.name << ": " << audio.error;
    // Encoders add up to a frame or two of padding.
    EXPECT_NEAR(audio.durationSeconds, 3.0, 0.1) << c.name;
    // The sample count is checked apart from the duration, with the same tolerance: 0.1 s is 2205
    // samples.
    EXPECT_NEAR(double(audio.samples.size()), 3.0 * kAnalysisSampleRate, 0.1 * kAnalysisSampleRate)
        << c.name;
    // A sine of amplitude 0.5 has an RMS of 0.354, whatever the container.
    EXPECT_NEAR(rms(audio.samples, 11025, 44100), 0.5 / std::sqrt(2.0), 0.02) << c.name;
    // No maximum was given, so the sink's limit is 0 and it never counts as full.
    EXPECT_FALSE(audio.truncated) << c.name;
  }
}

TEST(DecoderTest, ChannelsAreMixedWithEqualWeights) {
  testing_support::TempDir dir;
  // Left: sine of amplitude 0.8; right: silence. The mix holds half the left signal.
  const std::string path = makeWithSox(
      dir, "left.wav", "-n -r 44100 -c 2 %o synth 2 sine 300 sine 300 remix 1v0.8 2v0");
  ASSERT_FALSE(path.empty());
  const DecodedAudio audio = decodeAudioFile(path);
  ASSERT_TRUE(audio.ok) << audio.error;
  // Each of the two channels weighs 1/2, so the peak is 0.8 / 2 = 0.4 and the RMS about 0.283. The
  // window runs from 0.2 s to 1.8 s, clear of both ends of the 2 s song.
  EXPECT_NEAR(rms(audio.samples, 4410, 40000), 0.4 / std::sqrt(2.0), 0.01);
}

TEST(DecoderTest, ChainedStreamsMayChangeChannelsAndRate) {
  testing_support::TempDir dir;
  // Stereo at 48 kHz, then mono at 44.1 kHz: two songs chained in one Ogg file.
  const std::string first = makeWithSox(dir, "first.wav", "-n -r 48000 -c 2 -b 16 %o synth 3 sine 660 vol 0.5");
  // Half the first song's amplitude, so the loudness tells which of the two songs a window lies
  // in.
  const std::string second = synthesise(dir, "second.wav", "synth 3 sine 440 vol 0.25");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(runAudioTool("/usr/bin/oggenc", {"-Q", "-o", dir.file("first.ogg"), first}));
  ASSERT_TRUE(runAudioTool("/usr/bin/oggenc", {"-Q", "-o", dir.file("second.ogg"), second}));
  std::ofstream chained(std::filesystem::u8path(dir.file("chained.ogg")), std::ios::binary);
  for (const char* part : {"first.ogg", "second.ogg"}) {
    // Ogg files may be chained by simply joining their bytes, so no tool is needed to build one.
    chained << std::ifstream(std::filesystem::u8path(dir.file(part)), std::ios::binary).rdbuf();
  }
  // Closing writes out what is still buffered; otherwise the decoder could find the second song
  // cut short.
  chained.close();
  const DecodedAudio audio = decodeAudioFile(dir.file("chained.ogg"));
  ASSERT_TRUE(audio.ok) << audio.error;
  EXPECT_NEAR(audio.durationSeconds, 6.0, 0.1);
  EXPECT_NEAR(rms(audio.samples, 11025, 55125), 0.5 / std::sqrt(2.0), 0.02);
  // The second song starts at 3 s, and this window covers 3.5 s to 5.5 s. The one above covers 0.5
  // s to 2.5 s, so neither touches the join, where the resampler is flushed and set up anew.
  EXPECT_NEAR(rms(audio.samples, 77175, 121275), 0.25 / std::sqrt(2.0), 0.02);
}

TEST(DecoderTest, NonFiniteSamplesBecomeSilence) {
  // The file is already mono at the analysis rate, so sample n of the input is sample n of the
  // output and single positions can be checked.
  testing_support::TempDir dir;
  // A float WAV written by hand: a sine with NaN, infinities and 1e30 spread in.
  const std::uint32_t count = 2 * kAnalysisSampleRate;
  std::string data;
  for (std::uint32_t n = 0; n < count; ++n) {
    float v = 0.5f * std::sin(0.1f * float(n));
    if (n % 1000 == 1) v = std::nanf("");
    if (n % 1000 == 2) v = 1.0f / 0.0f;
    // Finite but far out of range: this must be clamped, not zeroed like the two above.
    if (n % 1000 == 3) v = -1e30f;
    data.append(reinterpret_cast<const char*>(&v), 4);
  }
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // A WAV header of 44 bytes: format 3 is IEEE float, one channel, 4 bytes per sample frame, 32
  // bits. The RIFF size leaves out its own first 8 bytes, hence 36 plus the data. Numbers are
  // copied as the host holds them, which suits WAV only on a little-endian machine.
  const std::string wav = "RIFF" + u32(36 + count * 4) + "WAVEfmt " + u32(16) + u16(3) + u16(1) +
                          u32(kAnalysisSampleRate) + u32(kAnalysisSampleRate * 4) + u16(4) +
                          u16(32) + "data" + u32(count * 4) + data;
  const DecodedAudio audio = decodeAudioFile(dir.write("damaged.wav", wav));
  ASSERT_TRUE(audio.ok) << audio.error;
  // Must stop the test on failure, because the loop below indexes up to count.
  ASSERT_EQ(audio.samples.size(), count);
  for (std::uint32_t n = 0; n < count; ++n) {
    ASSERT_TRUE(std::isfinite(audio.samples[n])) << n;
    ASSERT_LE(std::abs(audio.samples[n]), 16.0f) << n;
  }
  // 1001 leaves remainder 1, a NaN, which becomes 0; 1003 leaves remainder 3, the -1e30, which is
  // held at the lower bound.
  EXPECT_EQ(audio.samples[1001], 0.0f);
  EXPECT_EQ(audio.samples[1003], -16.0f);
}

TEST(DecoderTest, MaximumStopsDecodingAndKeepsTheWholeLength) {
  testing_support::TempDir dir;
  const std::string path = synthesise(dir, "long.flac", "synth 12 pinknoise vol 0.3");
  ASSERT_FALSE(path.empty());
  const DecodedAudio audio = decodeAudioFile(path, 2.0);
  ASSERT_TRUE(audio.ok) << audio.error;
  EXPECT_TRUE(audio.truncated);
  // Exact, not near: the sink cuts the last block so that just 2.0 * 22050 = 44100 samples are
  // handed on.
  EXPECT_EQ(audio.samples.size(), 2u * kAnalysisSampleRate);
  // Only 2 s were decoded, so the 12 s can come only from the length the container tells.
  EXPECT_NEAR(audio.durationSeconds, 12.0, 0.05);
}

TEST(DecoderTest, StreamHandsOnSmallBlocksThatMakeUpTheWholeDecode) {
  testing_support::TempDir dir;
  const std::string wav = synthesise(dir, "sweep.wav", "synth 20 sine 100-4000 vol 0.5");
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(runAudioTool("/usr/bin/flac", {"-s", "-f", "-o", dir.file("sweep.flac"), wav}));
  ASSERT_TRUE(runAudioTool("/usr/bin/lame", {"--quiet", wav, dir.file("sweep.mp3")}));
  for (const char* name : {"sweep.wav", "sweep.flac", "sweep.mp3"}) {
    // 0 decodes to the end; 7.5 stops inside the 20 s song, so the same checks cover the cut last
    // block.
    for (double maxSeconds : {0.0, 7.5}) {
      std::vector<float> streamed;
      std::size_t largestBlock = 0;
      const DecodeOutcome outcome =
          streamAudioFile(dir.file(name), maxSeconds, [&](const float* samples, std::size_t count) {
            streamed.insert(streamed.end(), samples, samples + count);
            largestBlock = std::max(largestBlock, count);
          });
      const DecodedAudio whole = decodeAudioFile(dir.file(name), maxSeconds);
      ASSERT_TRUE(outcome.ok) << name << ": " << outcome.error;
      // Two separate decodes with the same maximum, compared float by float: collecting the blocks
      // must lose, repeat or reorder nothing.
      EXPECT_EQ(streamed, whole.samples) << name;
      EXPECT_EQ(outcome.sampleCount, streamed.size()) << name;
      EXPECT_EQ(outcome.truncated, maxSeconds > 0) << name;
      EXPECT_NEAR(outcome.durationSeconds, 20.0, 0.1) << name;
      // A block is one decoded frame's worth, far below a second of audio.
      EXPECT_LT(largestBlock, std::size_t{kAnalysisSampleRate}) << name;
    }
  }
}

TEST(DecoderTest, SameFileGivesTheSameSamples) {
  testing_support::TempDir dir;
  // Made at 48 kHz so that the resampler has work to do and is covered by the comparison, along
  // with the MP3 decoder.
  const std::string wav = synthesise(dir, "noise.wav", "synth 2 whitenoise vol 0.3", 48000);
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(runAudioTool("/usr/bin/lame", {"--quiet", wav, dir.file("noise.mp3")}));
  const DecodedAudio first = decodeAudioFile(dir.file("noise.mp3"));
  const DecodedAudio second = decodeAudioFile(dir.file("noise.mp3"));
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.samples, second.samples);
}

// The whole file as bytes, with the path taken as UTF-8. A file that cannot be opened gives an
// empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DecoderTest, OggVorbisThatFfmpegRefusesIsDecodedByLibvorbisfile) {
  testing_support::TempDir dir;
  const std::string wav = makeWithSox(dir, "tone.wav", "-n -r 44100 -c 2 -b 16 %o synth 12 sine 440 vol 0.5");
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(runAudioTool("/usr/bin/oggenc", {"-Q", "-o", dir.file("tone.ogg"), wav}));
  VorbisFile probe;
  bool notVorbis = false;
  // Tries libvorbisfile on an ordinary Ogg file first: an error here means it cannot be used, so
  // the test is skipped rather than failed.
  const std::string missing = probe.open(dir.file("tone.ogg"), &notVorbis);
  if (!missing.empty()) GTEST_SKIP() << "no second decoder: " << missing;
  const std::string repeated = dir.write("repeated.ogg", withRepeatedHeaders(readFile(dir.file("tone.ogg"))));
  // The fallback runs only when FFmpeg gives no audio, so FFmpeg has to reject this file or the
  // checks below would pass without reaching libvorbisfile.
  ASSERT_FALSE(runAudioTool("/usr/bin/ffprobe", {"-loglevel", "quiet", repeated}))
      << "FFmpeg reads the file: it no longer shows what the second decoder is for";

  std::size_t channelFrames = 0;
  const DecodeOutcome outcome = streamAudioFile(
      repeated, 0, [](const float*, std::size_t) {},
      [&](const ChannelBlock& block) {
        EXPECT_EQ(block.sampleRate, 44100);
        EXPECT_EQ(block.roles->size(), 2u);
        // Counted before the downmix and resampling, so the total is at the file's own rate: 12 *
        // 44100 = 529200 frames.
        channelFrames += block.frames;
      });
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_NEAR(double(channelFrames), 12.0 * 44100, 0.05 * 44100);
  const DecodedAudio audio = decodeAudioFile(repeated);
  ASSERT_TRUE(audio.ok) << audio.error;
  EXPECT_NEAR(audio.durationSeconds, 12.0, 0.1);
  EXPECT_NEAR(rms(audio.samples, 11025, 220500), 0.5 / std::sqrt(2.0), 0.02);
  // The maximum holds for the second decoder too, and the length is the whole file's.
  const DecodedAudio part = decodeAudioFile(repeated, 2.0);
  ASSERT_TRUE(part.ok) << part.error;
  EXPECT_TRUE(part.truncated);
  EXPECT_EQ(part.samples.size(), 2u * kAnalysisSampleRate);
  EXPECT_NEAR(part.durationSeconds, 12.0, 0.1);

  // Headers without audio: both decoders give up, and the reason names both.
  const std::string empty = dir.write("headers.ogg", headersOnly(readFile(repeated)));
  const DecodedAudio none = decodeAudioFile(empty);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error.rfind("decode(" + empty + "): FFmpeg: ", 0), 0u) << none.error;
  // libvorbisfile accepts the headers and reports no error of its own; the reason comes from the
  // check that no sample was handed on.
  EXPECT_NE(none.error.find("; libvorbisfile: no audio decoded"), std::string::npos) << none.error;
}

TEST(DecoderTest, FailuresNameTheFile) {
  testing_support::TempDir dir;
  std::string noise(65536, '\0');
  unsigned state = 12345;
  // A fixed seed gives the same bytes on every run. The upper bits are taken because the low bits
  // of such a generator repeat after few steps.
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"random.mp3", noise},
      {"empty.flac", ""},
      {"text.ogg", "not an audio file at all\n"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write(c.name, c.content);
    const DecodedAudio audio = decodeAudioFile(path);
    EXPECT_FALSE(audio.ok) << c.name;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(audio.error.rfind("decode(" + path + "): ", 0), 0u) << audio.error;
    // Blocks may have been collected before the failure, so this holds only because
    // decodeAudioFile() clears them.
    EXPECT_TRUE(audio.samples.empty()) << c.name;
  }
  // A file that is not there counts as an access error, which is returned at once without trying
  // the second decoder.
  const DecodedAudio missing = decodeAudioFile(dir.file("missing.wav"));
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("missing.wav"), std::string::npos);
}

}  // namespace
}  // namespace songlib::analysis
