/*
 * Runs the generator from job file to result word against fakes of the file system, the mixer
 * system and the message box. The fixture owns the fakes and hands them over by reference in
 * services_, so a test prepares songs and a job, calls run() and then inspects the same objects.
 * Checks look at the playlist, the result word, the boxes shown and the recorded mixer calls.
 * Tests with several runs clear what the next checks would otherwise pick up. The command line has
 * its own table test without the fixture.
 */
#include "generator/vorblend.h"
#include "generator/vorblend_options.h"

#include <gtest/gtest.h>

#include "generator/job_file.h"
#include "generator/result_file.h"
#include "testing/fake_file_system.h"
#include "testing/fake_message_box.h"
#include "testing/fake_mixer_system.h"
#include "testing/song_lookup_cases.h"

namespace generator {
namespace {

using testing_support::FakeMessageBox;
using testing_support::FakeMixerSystem;

const char kJobPath[] = "/opt/sentrel/pl.txt";
const char kPlaylist[] = "/srv/ATCommand/Auto Generated Playlist.m3u";
const char kResult[] = "/opt/sentrel/plresult.txt";

class VorblendTest : public ::testing::Test {
 protected:
  void writeJob(const std::string& basis, const std::string& matchName) {
    files_.files[kJobPath] = formatGeneratorJob({basis, matchName, kPlaylist, kResult});
  }
  // The exit flag is dropped on purpose of the checks: they judge a run by its files, boxes and
  // calls.
  void run(const std::string& argument = kJobPath) { runVorblend(argument, services_); }
  // Looks before it reads, because operator[] would insert an empty result file and later counts
  // would find it.
  std::string result() { return files_.files.count(kResult) ? files_.files[kResult] : "<none>"; }
  std::string onlyBox() {
    // EXPECT, not ASSERT, since ASSERT cannot be used in a function that returns a value. The run
    // goes on after a failure, so the empty list must be handled before shown[0].
    EXPECT_EQ(1u, boxes_.shown.size());
    if (boxes_.shown.empty()) return "<none>";
    EXPECT_EQ("Vorblend", boxes_.shown[0].caption);
    return boxes_.shown[0].text;
  }

  testing_support::FakeFileSystem files_;
  FakeMixerSystem mixers_;
  FakeMessageBox boxes_;
  // Holds references, so assigning a fresh FakeMixerSystem to mixers_ inside a loop also resets
  // what the generator sees.
  GeneratorServices services_{files_, mixers_, boxes_};
};

TEST_F(VorblendTest, WithoutArgumentShowsTheSyntaxBoxAndDoesNothing) {
  run("");
  EXPECT_EQ(
      "Syntax: Vorblend [config file]\r\n\r\nThis program is meant to be executed by another "
      "program.\r\nIt's not intended for interactive use.  See the docs for more info.",
      onlyBox());
  // A missing argument gets the information icon, whereas a refused basis gets the error icon.
  EXPECT_EQ(core::MessageIcon::kInformation, boxes_.shown[0].icon);
  EXPECT_TRUE(mixers_.calls.empty());
  EXPECT_TRUE(files_.files.empty());
}

TEST(VorblendArguments, OptionsFirstThenTheJobPathJoinedWithoutOnePairOfQuotes) {
  // The last two rows fix where option reading stops. "-dir/pl.txt" follows an operand and so
  // stays part of the path; "-pl.txt" comes first and needs "--" before it, which does not reach
  // the text.
  struct Case {
    std::vector<std::string> args;
    std::string text;
    std::string catalog;
  } cases[] = {
      {{}, "", ""},
      {{"/opt/sentrel/pl.txt"}, "/opt/sentrel/pl.txt", ""},
      {{"C:\\Program", "Files\\sentrel\\pl.txt"}, "C:\\Program Files\\sentrel\\pl.txt", ""},
      {{"\"C:\\Program Files\\pl.txt\""}, "C:\\Program Files\\pl.txt", ""},
      {{"\"\"x\"\""}, "\"x\"", ""},
      {{"\""}, "\"", ""},
      {{"--db=/var/lib/sentrel/songlib.db", "/var/lib/sentrel/pl.txt"}, "/var/lib/sentrel/pl.txt",
       "/var/lib/sentrel/songlib.db"},
      {{"/opt/my", "-dir/pl.txt"}, "/opt/my -dir/pl.txt", ""},
      {{"--", "-pl.txt"}, "-pl.txt", ""},
  };
  for (const auto& c : cases) {
    VorblendOptions options;
    std::string error;
    ASSERT_TRUE(readVorblendOptions(c.args, &options, &error)) << error;
    EXPECT_EQ(c.text, options.argumentText);
    EXPECT_EQ(c.catalog, options.catalogPath);
  }
}

// The library's default lookup, the walk, by the cases every lookup shares. Ids
// fall as positions rise, so that the position decides and not the id.
TEST_F(VorblendTest, MatchesTheFirstSongWhosePathEndsWithTheName) {
  for (const testing_support::SongLookupCase& c : testing_support::songLookupCases()) {
    files_.files.clear();
    mixers_ = FakeMixerSystem();
    for (std::size_t i = 0; i < c.songs.size(); ++i) {
      // Index i gets id 100 - i: the first song has 100, the second 99.
      mixers_.songs.push_back({static_cast<std::int32_t>(100 - i), c.songs[i].path(), c.songs[i].mixable});
    }
    // One entry is needed, because an empty mix would turn the expected "success" into "not
    // mixable".
    mixers_.mixEntries = {"\\\\pc\\music\\x.mp3"};
    // position counts from 1, and 0 means no match; testing it first keeps position - 1 from
    // indexing before the first song.
    bool mixable = c.position != 0 && c.songs[c.position - 1].mixable;
    std::string word = c.position == 0 ? "not found" : mixable ? "success" : "not mixable";
    // Position 2 is index 1, whose id is 99, the same as 101 - 2.
    std::int32_t mixedId = mixable ? 101 - c.position : 0;
    writeJob("song", c.matchName);
    run();
    EXPECT_EQ(word + "\r\n", result()) << c.name;
    EXPECT_EQ(mixable ? 1 : 0, mixers_.count("mix(" + std::to_string(mixedId) + ")")) << c.name;
    EXPECT_EQ(mixable, files_.files.count(kPlaylist) == 1) << c.name;
    EXPECT_TRUE(boxes_.shown.empty()) << c.name;
  }
}

TEST_F(VorblendTest, MakesFiveCallsPerSongAndStopsAtTheMatch) {
  mixers_.songs = {{5, "\\\\pc\\music\\a.mp3", true}, {6, "\\\\pc\\music\\b.mp3", true},
                   {8, "\\\\pc\\music\\c.mp3", true}};
  mixers_.mixEntries = {"\\\\pc\\music\\b.mp3", "\\\\pc\\music\\a.mp3"};
  writeJob("song", "B.MP3");
  run();
  // Song 5 gets all five calls, isMixable included, although its path does not match. Song 6
  // matches whatever the letter case and ends the walk, so song 8 is never asked for. mixCount
  // comes twice: once after mixing and once when the playlist is written. The mixer is released
  // before the library.
  std::vector<std::string> expected = {
      "createMixer", "createSongLibrary", "setOpenOption(-1)", "open", "library.open",
      "songCount",
      "songIdAt(1,0)", "selectSong(-5)", "entryPath(-1)", "selectSong(5)", "isMixable",
      "songIdAt(2,0)", "selectSong(-6)", "entryPath(-1)", "selectSong(6)", "isMixable",
      "setMixSetting1(0)", "setMixSetting2(0)", "mix(6)", "mixCount",
      "mixCount", "entryPath(1)", "entryPath(2)",
      "releaseMixer", "releaseLibrary"};
  EXPECT_EQ(expected, mixers_.calls);
}

TEST_F(VorblendTest, WritesThePlaylistWholeThenRenamesItIntoPlace) {
  mixers_.songs = {{1, "\\\\pc\\music\\Rock\\Song.mp3", true}};
  mixers_.mixEntries = {"\\\\pc\\music\\Rock\\Song.mp3", "\\\\pc\\music\\Pop\\Other Song.mp3",
                        "\\\\pc\\music\\Jazz\\x.flac"};
  // An older playlist is in place, so the run must replace its text rather than add to it.
  files_.files[kPlaylist] = "#M3U\r\nold entry\r\n";
  writeJob("song", "Rock\\Song.mp3");
  run();
  EXPECT_EQ(
      "#M3U\r\n\\\\pc\\music\\Rock\\Song.mp3\r\n\\\\pc\\music\\Pop\\Other Song.mp3\r\n"
      "\\\\pc\\music\\Jazz\\x.flac\r\n",
      files_.files[kPlaylist]);
  // The entries go to the .part name, and a single rename puts them in place, so a reader of the
  // playlist does not meet a half-written one.
  ASSERT_EQ(1u, files_.renamed.size());
  EXPECT_EQ(std::string(kPlaylist) + ".part", files_.renamed[0].first);
  EXPECT_EQ(0u, files_.files.count(std::string(kPlaylist) + ".part"));
  EXPECT_EQ("success\r\n", result());
}

TEST_F(VorblendTest, AnEmptyMixIsNotASuccessAndKeepsTheOldPlaylist) {
  // The song is mixable but mixEntries stays unset, so the mix itself works and yields nothing.
  // The word is then the same as for a song that cannot be mixed.
  mixers_.songs = {{1, "\\\\pc\\music\\Song.mp3", true}};
  files_.files[kPlaylist] = "#M3U\r\nold\r\n";
  writeJob("song", "Song.mp3");
  run();
  EXPECT_EQ("not mixable\r\n", result());
  EXPECT_EQ("#M3U\r\nold\r\n", files_.files[kPlaylist]);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(VorblendTest, EntriesWithALineBreakAreLeftOutOfThePlaylist) {
  mixers_.songs = {{1, "\\\\pc\\music\\Song.mp3", true}};
  // M3U holds one entry per line, so a path with a line feed or a lone carriage return would break
  // into two entries.
  mixers_.mixEntries = {"\\\\pc\\music\\Song.mp3", "\\\\pc\\music\\two\nlines.mp3", "\\\\pc\\music\\cr\r.mp3",
                        "\\\\pc\\music\\Next.mp3"};
  writeJob("song", "Song.mp3");
  run();
  EXPECT_EQ("#M3U\r\n\\\\pc\\music\\Song.mp3\r\n\\\\pc\\music\\Next.mp3\r\n", files_.files[kPlaylist]);
  EXPECT_EQ("success\r\n", result());

  // Nothing left to play: no playlist, and no success.
  files_.files.clear();
  // The mix still counts one entry, so success has to depend on the entries kept and not on
  // mixCount.
  mixers_.mixEntries = {"\\\\pc\\music\\two\nlines.mp3"};
  writeJob("song", "Song.mp3");
  run();
  EXPECT_EQ("not mixable\r\n", result());
  EXPECT_EQ(0u, files_.files.count(kPlaylist));
}

TEST_F(VorblendTest, RefusesABasisOtherThanSong) {
  // The basis is compared exactly: other letter case or a trailing blank is refused, before any
  // mixer is created.
  for (const char* basis : {"Song", "SONG", "song ", "artist"}) {
    // onlyBox expects exactly one box, so the previous round's must go.
    boxes_.shown.clear();
    writeJob(basis, "Song.mp3");
    run();
    EXPECT_EQ("Only the 'song' basis for generating a playlist is currently supported.", onlyBox());
    EXPECT_EQ(core::MessageIcon::kError, boxes_.shown[0].icon);
    EXPECT_TRUE(mixers_.calls.empty());
    EXPECT_EQ("<none>", result());
  }
}

TEST_F(VorblendTest, ReportsAJobThatCannotBeRead) {
  run();
  EXPECT_EQ("Error reading config file '/opt/sentrel/pl.txt':\r\n\r\nError 53: No such file or directory",
            onlyBox());
  boxes_.shown.clear();
  // Three complete lines of the four: reading the fourth runs into the end of the file.
  files_.files[kJobPath] = "song\r\nSong.mp3\r\n/x.m3u\r\n";
  run();
  EXPECT_EQ("Error reading config file '/opt/sentrel/pl.txt':\r\n\r\nError 62: Input past end of file",
            onlyBox());
  EXPECT_TRUE(mixers_.calls.empty());
}

TEST_F(VorblendTest, EveryFailureShowsItsBoxAndWritesNoResult) {
  const std::string open = "An error occurred trying to open the mixer system:\r\n\r\nError 7: broken";
  const std::string gen = "Error generating playlist:\r\n\r\nError 7: broken";
  const std::string out = "Error opening output file '" + std::string(kPlaylist) + "':\r\n\r\nError 7: broken";
  // nth picks the occurrence of a call that fails. The second entryPath(-1) reads the path of song
  // 6, the match. The first mixCount belongs to generating and the second to writing, so the same
  // call leads to different boxes.
  struct Case {
    std::string call;
    int nth;
    std::string box;
  } cases[] = {
      {"createMixer", 1, open},       {"createSongLibrary", 1, open}, {"setOpenOption(-1)", 1, open},
      {"open", 1, open},              {"library.open", 1, open},      {"songCount", 1, gen},
      {"songIdAt(2,0)", 1, gen},      {"selectSong(-6)", 1, gen},     {"entryPath(-1)", 2, gen},
      {"selectSong(6)", 1, gen},      {"isMixable", 1, gen},          {"setMixSetting1(0)", 1, gen},
      {"setMixSetting2(0)", 1, gen},  {"mix(6)", 1, gen},             {"mixCount", 1, gen},
      {"mixCount", 2, out},           {"entryPath(2)", 1, out},
  };
  for (const auto& c : cases) {
    files_.files.clear();
    boxes_.shown.clear();
    // A new fake drops the failure planned for the last case as well as its recorded calls.
    mixers_ = FakeMixerSystem();
    mixers_.songs = {{5, "\\\\pc\\music\\a.mp3", true}, {6, "\\\\pc\\music\\b.mp3", true}};
    mixers_.mixEntries = {"\\\\pc\\music\\b.mp3", "\\\\pc\\music\\a.mp3"};
    mixers_.failAt(c.call, c.nth, Status::failure(7, "broken"));
    writeJob("song", "b.mp3");
    run();
    EXPECT_EQ(c.box, onlyBox()) << c.call;
    EXPECT_EQ("<none>", result()) << c.call;
    EXPECT_EQ(0u, files_.files.count(kPlaylist)) << c.call;
    // With entryPath(2) failing, the first entry has already been fetched, and still no partial
    // file may remain.
    EXPECT_EQ(0u, files_.files.count(std::string(kPlaylist) + ".part")) << c.call;
    // When createMixer fails there is nothing to release; each later failure must release the
    // mixer exactly once.
    EXPECT_EQ(c.call == "createMixer" ? 0 : 1, mixers_.count("releaseMixer")) << c.call;
  }
}

TEST_F(VorblendTest, ReportsPlaylistAndResultFilesThatCannotBeWritten) {
  mixers_.songs = {{5, "\\\\pc\\music\\a.mp3", true}};
  mixers_.mixEntries = {"\\\\pc\\music\\a.mp3"};
  writeJob("song", "a.mp3");
  // The .part file is what fails to open, yet the box names the final playlist path.
  files_.unwritable.insert(std::string(kPlaylist) + ".part");
  run();
  EXPECT_EQ("Error opening output file '" + std::string(kPlaylist) +
                "':\r\n\r\nError 75: Permission denied",
            onlyBox());
  EXPECT_EQ("<none>", result());
  EXPECT_EQ(1, mixers_.count("releaseMixer"));

  boxes_.shown.clear();
  // Replaces the set, so the playlist can be written again and only the result fails. The job file
  // is still there from the first run.
  files_.unwritable = {kResult};
  run();
  EXPECT_EQ("Error opening result file '" + std::string(kResult) +
                "':\r\n\r\nError 75: Permission denied",
            onlyBox());
  // The result word is written last, so the new playlist stays even when the word cannot be
  // stored.
  EXPECT_EQ(1u, files_.files.count(kPlaylist));
}

}  // namespace
}  // namespace generator
