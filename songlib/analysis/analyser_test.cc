#include "songlib/analysis/analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "songlib/analysis/decoder.h"
#include "testing/audio_tools.h"
#include "testing/test_audio.h"

namespace songlib::analysis {
namespace {

using testing_support::runAudioTool;
using testing_support::test_audio::drumTrack;
using testing_support::test_audio::makeWithSox;
using testing_support::test_audio::synthesise;

std::string number(double value) { return std::to_string(value); }

/// A click of 10 ms every 60/bpm seconds for `seconds`.
std::string clickTrack(const testing_support::TempDir& dir, double bpm, int seconds) {
  const double period = 60.0 / bpm;
  const int clicks = static_cast<int>(seconds / period);
  return synthesise(dir, "click" + std::to_string(int(bpm)) + ".wav",
                    "synth 0.01 sine 1000 pad 0 " + number(period - 0.01) + " repeat " + std::to_string(clicks - 1));
}

TEST(AnalyserTest, TempoOfClickAndDrumTracksWithinTwoPercent) {
  testing_support::TempDir dir;
  for (double bpm : {60.0, 72.0, 85.0, 97.0, 110.0, 123.0, 136.0, 150.0, 163.0, 177.0, 190.0, 200.0}) {
    for (const std::string& path : {clickTrack(dir, bpm, 30), drumTrack(dir, bpm)}) {
      ASSERT_FALSE(path.empty());
      const AnalysisResult result = analyseFile(path);
      ASSERT_EQ(result.status, AnalysisStatus::ok) << result.error;
      // Half or double the tempo counts as wrong as any other.
      EXPECT_NEAR(result.features[kTempo], bpm, 0.02 * bpm) << path;
    }
  }
  const AnalysisResult clicks = analyseFile(clickTrack(dir, 95, 30));
  ASSERT_EQ(clicks.status, AnalysisStatus::ok) << clicks.error;
  EXPECT_NEAR(clicks.durationSeconds, 30, 0.6);
  EXPECT_GT(clicks.features[kPulseClarity], 0.5);
  EXPECT_NEAR(clicks.features[kOnsetRate], 95.0 / 60, 0.15);
  // Short clicks over silence: most frames are quieter than the mean.
  EXPECT_GT(clicks.features[kLowEnergyShare], 0.6);
}

TEST(AnalyserTest, SoundWithoutAPulseHasNoTempo) {
  testing_support::TempDir dir;
  for (const std::string& effects :
       {std::string("synth 30 pinknoise vol 0.3"), std::string("synth 30 sine 220 sine 330 vol 0.3 tremolo 0.13 40")}) {
    const AnalysisResult result = analyseFile(synthesise(dir, "still.wav", effects));
    ASSERT_EQ(result.status, AnalysisStatus::ok) << result.error;
    EXPECT_EQ(result.features[kTempo], 0) << effects;
  }
}

TEST(AnalyserTest, SineOfA4LandsInTheAChromaBin) {
  testing_support::TempDir dir;
  const std::string path = synthesise(dir, "a4.flac", "synth 12 sine 440 vol 0.5");
  ASSERT_FALSE(path.empty());
  const AnalysisResult result = analyseFile(path);
  ASSERT_EQ(result.status, AnalysisStatus::ok) << result.error;
  const auto first = result.features.values.begin() + kChromaMean;
  // An offset from the first chroma value; adding kChromaMean again gives the index in the whole
  // vector, which featureName takes.
  const auto strongest = std::max_element(first, first + kChromaCount) - first;
  EXPECT_EQ(featureName(kChromaMean + strongest), "chroma_mean_A");
  // A lies nine semitones above C, so this is the A bin again, now tested for its strength and not
  // only for being the largest.
  EXPECT_GT(result.features[kChromaMean + 9], 0.8);
  EXPECT_GT(result.features[kKeyStrength], 0.3);
}

// The deviation is taken over the frames of a song. For values spread evenly over 200 to 4000 Hz
// it is 3800 / 3.46, about 1097 Hz, while a fixed 1 kHz tone leaves almost none.
TEST(AnalyserTest, ASweepMovesTheCentroidWhereASteadyToneKeepsIt) {
  testing_support::TempDir dir;
  const AnalysisResult sweep = analyseFile(synthesise(dir, "sweep.wav", "synth 12 sine 200-4000 vol 0.3"));
  const AnalysisResult tone = analyseFile(synthesise(dir, "steady.wav", "synth 12 sine 1000 vol 0.3"));
  ASSERT_EQ(sweep.status, AnalysisStatus::ok) << sweep.error;
  ASSERT_EQ(tone.status, AnalysisStatus::ok) << tone.error;
  // A linear sweep over 3.8 kHz spreads its centroid by about 3800 / sqrt(12) Hz.
  EXPECT_NEAR(sweep.features[kCentroidDeviation], 1100, 200);
  EXPECT_LT(tone.features[kCentroidDeviation], 20);
}

TEST(AnalyserTest, LoudnessFollowsTheLevel) {
  testing_support::TempDir dir;
  // A 1 kHz sine peaking at -20 dBFS in mono reads about -23.7 LUFS.
  const std::string quiet = synthesise(dir, "quiet.wav", "synth 12 sine 1000 vol 0.1");
  // Four times the amplitude of the quiet tone: 20 * log10(4) = 12.04 dB, the difference expected
  // below. Testing the difference as well as one absolute level separates a wrong offset from a
  // wrong scale.
  const std::string loud = synthesise(dir, "loud.wav", "synth 12 sine 1000 vol 0.4");
  const AnalysisResult q = analyseFile(quiet);
  const AnalysisResult l = analyseFile(loud);
  ASSERT_EQ(q.status, AnalysisStatus::ok) << q.error;
  ASSERT_EQ(l.status, AnalysisStatus::ok) << l.error;
  EXPECT_NEAR(q.features[kLoudness], -23.7, 1.0);
  EXPECT_NEAR(l.features[kLoudness] - q.features[kLoudness], 12.04, 0.3);
  // The level is constant, so there is next to no loudness range.
  EXPECT_LT(q.features[kLoudnessRange], 1.0);
}

/// The integrated loudness of the file at path by FFmpeg's EBU R128 meter (its
/// ebur128 filter), or NaN when the meter could not be run; its readings go to a
/// file in dir.
double referenceLoudness(const testing_support::TempDir& dir, const std::string& path) {
  const std::string readings = dir.file("readings.txt");
  if (!runAudioTool("/usr/bin/ffmpeg",
                    {"-nostdin", "-loglevel", "error", "-i", path, "-af",
                     "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + readings, "-f", "null",
                     "-"})) {
    return std::nan("");
  }
  // The running integrated loudness after every 100 ms; the last is the whole file's.
  std::ifstream in(std::filesystem::u8path(readings));
  double last = std::nan("");
  const std::string key = "lavfi.r128.I=";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) == 0) last = std::stod(line.substr(key.size()));
  }
  return last;
}

TEST(AnalyserTest, LoudnessOfEveryLayoutReadsAsAnR128Meter) {
  testing_support::TempDir dir;
  // FFmpeg's meter writes its readings where the host names the file.
  if (dir.file("x").front() != '/') GTEST_SKIP() << "the reference meter needs a host path: " << dir.file("x");
  const std::string mono = makeWithSox(dir, "mono.wav", "-n -r 44100 -c 1 -b 16 %o synth 20 pinknoise vol 0.3 tremolo 2 60");
  ASSERT_FALSE(mono.empty());
  const struct {
    std::string name;
    std::string path;
  } cases[] = {
      {"mono", mono},
      // The mono song in both channels, 3 dB down: as loud as the mono one.
      {"stereo as loud", makeWithSox(dir, "same.wav", mono + " %o remix 1 1 gain -3.0103")},
      {"stereo", makeWithSox(dir, "stereo.flac",
                             "-n -r 48000 -c 2 -b 24 %o synth 20 pinknoise brownnoise vol 0.4 tremolo 3 40")},
      {"5.1", makeWithSox(dir, "surround.flac",
                          "-n -r 44100 -c 6 -b 16 %o synth 20 pinknoise pinknoise pinknoise sine 50 brownnoise "
                          "whitenoise vol 0.2")},
      {"stereo Vorbis", makeWithSox(dir, "stereo.ogg", "-n -r 48000 -c 2 %o synth 20 pinknoise sine 440 vol 0.3")},
  };
  double monoLufs = 0;
  for (const auto& c : cases) {
    ASSERT_FALSE(c.path.empty()) << c.name;
    const AnalysisResult result = analyseFile(c.path);
    ASSERT_EQ(result.status, AnalysisStatus::ok) << c.name << ": " << result.error;
    const double reference = referenceLoudness(dir, c.path);
    ASSERT_FALSE(std::isnan(reference)) << c.name << ": FFmpeg's meter did not run";
    EXPECT_NEAR(result.features[kLoudness], reference, 0.1) << c.name;
    if (c.name == "mono") monoLufs = result.features[kLoudness];
    if (c.name == "stereo as loud") {
      EXPECT_NEAR(result.features[kLoudness], monoLufs, 0.1);
    }
  }
}

TEST(AnalyserTest, NoiseIsFlatterAndChangesMoreThanATone) {
  testing_support::TempDir dir;
  const AnalysisResult noise = analyseFile(synthesise(dir, "noise.wav", "synth 12 whitenoise vol 0.3"));
  const AnalysisResult tone = analyseFile(synthesise(dir, "tone.wav", "synth 12 sine 330 vol 0.3"));
  ASSERT_EQ(noise.status, AnalysisStatus::ok) << noise.error;
  ASSERT_EQ(tone.status, AnalysisStatus::ok) << tone.error;
  // Flatness is high when energy is spread evenly over the spectrum and close to 0 when it sits in
  // a single peak.
  EXPECT_GT(noise.features[kFlatnessMean], 0.3);
  EXPECT_LT(tone.features[kFlatnessMean], 0.01);
  // Compared with each other rather than with fixed limits: a tone favours one pitch class, noise
  // favours none.
  EXPECT_GT(tone.features[kKeyStrength], noise.features[kKeyStrength]);
  // 330 Hz lies in the 200-400 Hz band: a clear peak over empty bins, where noise
  // fills every bin; and noise's timbre changes from frame to frame, a tone's not.
  EXPECT_GT(tone.features[kContrastMean + 1], noise.features[kContrastMean + 1] + 15);
  EXPECT_GT(noise.features[kMfccFluxDeviation], 3 * tone.features[kMfccFluxDeviation]);
}

TEST(AnalyserTest, SongsThatCannotBeAnalysedSayWhy) {
  testing_support::TempDir dir;
  std::string garbage(100000, '\0');
  unsigned state = 99;
  // A generator with a fixed seed gives the same bytes on every run, so the outcome cannot change
  // by chance. Unsigned overflow wraps as defined, and the upper bits are used because the low
  // ones repeat after short cycles.
  for (char& c : garbage) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
  // The files are written while the table is initialised. The whisper peaks at 20 * log10(0.0001)
  // = -80 dBFS, so it is refused for its loudness, not for being all zero; 9.8 s lies just under
  // the minimum length.
  const struct {
    std::string path;
    AnalysisStatus expected;
  } cases[] = {
      {synthesise(dir, "silence.wav", "trim 0 15"), AnalysisStatus::silent},
      {synthesise(dir, "whisper.wav", "synth 15 sine 440 vol 0.0001"), AnalysisStatus::silent},
      {synthesise(dir, "short.wav", "synth 0.5 sine 440 vol 0.5"), AnalysisStatus::tooShort},
      {synthesise(dir, "almost.wav", "synth 9.8 sine 440 vol 0.5"), AnalysisStatus::tooShort},
      {dir.write("random.mp3", garbage), AnalysisStatus::cannotDecode},
      // A file that is gone or cannot be opened says nothing about its audio.
      {dir.file("missing.ogg"), AnalysisStatus::unreadable},
      {synthesise(dir, "locked.wav", "synth 12 sine 440"), AnalysisStatus::unreadable},
  };
  // Done only after the table is built, since the file has to be written before it is locked.
  std::filesystem::permissions(dir.file("locked.wav"), std::filesystem::perms::none);
  // A privileged user can open the file in spite of its permissions, so this tries it out instead
  // of asking who is running the test.
  const bool readsEverything = std::ifstream(dir.file("locked.wav")).is_open();
  for (const auto& c : cases) {
    if (readsEverything && c.path == dir.file("locked.wav")) continue;  // this user reads it all the same
    // An empty path means the sound could not be synthesised, which would otherwise look like an
    // unreadable song.
    ASSERT_FALSE(c.path.empty());
    const AnalysisResult result = analyseFile(c.path);
    EXPECT_EQ(result.status, c.expected) << c.path << ": " << result.error;
    EXPECT_NE(result.error.find(c.path), std::string::npos) << result.error;
    // Refused songs must keep the default vector, whichever check turned them away.
    EXPECT_EQ(result.features, FeatureVector{}) << c.path;
  }
}

TEST(AnalyserTest, StreamedAnalysisEqualsTheAnalysisOfTheWholeSong) {
  testing_support::TempDir dir;
  const std::string path = synthesise(
      dir, "mix.flac", "synth 14 sine 220 sine 660-2000 pinknoise vol 0.3 tremolo 3 80");
  ASSERT_FALSE(path.empty());
  const DecodedAudio whole = decodeAudioFile(path);
  ASSERT_TRUE(whole.ok) << whole.error;
  const AnalysisResult fromWhole = analyseSamples(whole.samples, whole.durationSeconds, path);
  ASSERT_EQ(fromWhole.status, AnalysisStatus::ok) << fromWhole.error;
  // From the file, the loudness is measured on its own channels at its own rate,
  // not on the mono downmix at the analysis rate: close, but not the same bits.
  FeatureVector fromFile = analyseFile(path).features;
  for (std::size_t i : {kLoudness, kLoudnessRange}) {
    EXPECT_NEAR(fromFile[i], fromWhole.features[i], 0.1) << featureName(i);
    fromFile[i] = fromWhole.features[i];
  }
  EXPECT_EQ(fromFile, fromWhole.features);
  // Blocks of any size, frame edges falling anywhere within them, give the same frames.
  for (std::size_t block : {std::size_t{1}, std::size_t{511}, std::size_t{2049}, std::size_t{100000}}) {
    SongAnalyser analyser;
    for (std::size_t at = 0; at < whole.samples.size(); at += block) {
      analyser.add(whole.samples.data() + at, std::min(block, whole.samples.size() - at));
    }
    EXPECT_EQ(analyser.finish(whole.durationSeconds, path).features, fromWhole.features) << block;
  }
}

TEST(AnalyserTest, TooShortReportsTheLength) {
  testing_support::TempDir dir;
  const AnalysisResult result = analyseFile(synthesise(dir, "short.wav", "synth 0.5 sine 440"));
  EXPECT_EQ(result.status, AnalysisStatus::tooShort);
  // The measured length is kept in a refused result, so a caller can still show it.
  EXPECT_NEAR(result.durationSeconds, 0.5, 0.01);
  EXPECT_STREQ(analysisStatusName(result.status), "tooShort");
}

}  // namespace
}  // namespace songlib::analysis
