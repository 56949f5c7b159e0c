#include "generator/vorblend.h"
#include "generator/vorblend_options.h"

#include <gtest/gtest.h>

#include "generator/job_file.h"
#include "generator/result_file.h"
#include "platform/utf8_program.h"
#include "testing/fake_file_system.h"
#include "testing/fake_message_box.h"
#include "testing/fake_music_library.h"

namespace generator {
namespace {

using songlib::SongFinding;
using testing_support::FakeMessageBox;
using testing_support::FakeMusicLibrary;

const char kJobPath[] = "/opt/sentrel/pl.txt";
const char kPlaylist[] = "/srv/ATCommand/Auto Generated Playlist.m3u";
const char kResult[] = "/opt/sentrel/plresult.txt";

class VorblendTest : public ::testing::Test {
 protected:
  void writeJob(const std::string& basis, const std::string& matchName) {
    files_.files[kJobPath] = formatGeneratorJob({basis, matchName, kPlaylist, kResult});
  }
  void run(const std::string& argument = kJobPath) { runVorblend(argument, services_); }
  // The library finds the song with id 6 at path, and mixes the given entries.
  void answer(SongFinding finding, const std::string& path, const std::vector<std::string>& mix) {
    library_.song = {finding, finding == SongFinding::kNotFound ? 0 : 6, path};
    library_.mix.clear();
    for (const std::string& entry : mix) library_.mix.push_back({entry, "why " + entry});
  }
  std::string result() { return files_.files.count(kResult) ? files_.files[kResult] : "<none>"; }
  std::string onlyBox() {
    EXPECT_EQ(1u, boxes_.shown.size());
    if (boxes_.shown.empty()) return "<none>";
    EXPECT_EQ("Vorblend", boxes_.shown[0].caption);
    return boxes_.shown[0].text;
  }

  testing_support::FakeFileSystem files_;
  FakeMusicLibrary library_;
  FakeMessageBox boxes_;
  GeneratorServices services_{files_, library_, boxes_};
};

TEST_F(VorblendTest, WithoutArgumentShowsTheSyntaxBoxAndDoesNothing) {
  run("");
  EXPECT_EQ(
      "Syntax: Vorblend [config file]\r\n\r\nThis program is meant to be executed by another "
      "program.\r\nIt's not intended for interactive use.  See the docs for more info.",
      onlyBox());
  EXPECT_EQ(core::MessageIcon::kInformation, boxes_.shown[0].icon);
  EXPECT_TRUE(library_.calls.empty());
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

TEST_F(VorblendTest, OpensTheLibraryFindsTheSongAndMixesAroundIt) {
  answer(SongFinding::kFound, "\\\\pc\\music\\b.mp3", {"\\\\pc\\music\\b.mp3", "\\\\pc\\music\\a.mp3"});
  writeJob("song", "B.MP3");
  run();
  EXPECT_EQ((std::vector<std::string>{"open", "findSong(B.MP3)", "mixAround(6)"}), library_.calls);
  EXPECT_EQ("success\r\n", result());
  EXPECT_TRUE(boxes_.shown.empty());
}

// A song not found, one not mixable and a mix with nothing to play each give
// their word, with no playlist written and an old one kept.
TEST_F(VorblendTest, TheLibrarysAnswerDecidesTheResultWord) {
  struct Case {
    SongFinding finding;
    std::vector<std::string> mix;
    std::string word;
    bool mixed;
  } cases[] = {
      {SongFinding::kFound, {"\\\\pc\\music\\Song.mp3"}, "success", true},
      {SongFinding::kNotFound, {}, "not found", false},
      {SongFinding::kNotMixable, {}, "not mixable", false},
      {SongFinding::kFound, {}, "not mixable", true},
  };
  for (const auto& c : cases) {
    library_.calls.clear();
    files_.files.clear();
    files_.files[kPlaylist] = "#M3U\r\nold\r\n";
    answer(c.finding, c.finding == SongFinding::kNotFound ? "" : "\\\\pc\\music\\Song.mp3", c.mix);
    writeJob("song", "Song.mp3");
    run();
    EXPECT_EQ(c.word + "\r\n", result()) << c.word;
    EXPECT_EQ(c.mixed, library_.calls.back() == "mixAround(6)") << c.word;
    EXPECT_EQ(c.word != "success", files_.files[kPlaylist] == "#M3U\r\nold\r\n") << c.word;
    EXPECT_TRUE(boxes_.shown.empty()) << c.word;
  }
}

TEST_F(VorblendTest, WritesThePlaylistWholeThenRenamesItIntoPlace) {
  answer(SongFinding::kFound, "\\\\pc\\music\\Rock\\Song.mp3",
         {"\\\\pc\\music\\Rock\\Song.mp3", "\\\\pc\\music\\Pop\\Other Song.mp3", "\\\\pc\\music\\Jazz\\x.flac"});
  files_.files[kPlaylist] = "#M3U\r\nold entry\r\n";
  writeJob("song", "Rock\\Song.mp3");
  run();
  EXPECT_EQ(
      "#M3U\r\n\\\\pc\\music\\Rock\\Song.mp3\r\n\\\\pc\\music\\Pop\\Other Song.mp3\r\n"
      "\\\\pc\\music\\Jazz\\x.flac\r\n",
      files_.files[kPlaylist]);
  ASSERT_EQ(1u, files_.renamed.size());
  EXPECT_EQ(std::string(kPlaylist) + ".part", files_.renamed[0].first);
  EXPECT_EQ(0u, files_.files.count(std::string(kPlaylist) + ".part"));
  EXPECT_EQ("success\r\n", result());
}

TEST_F(VorblendTest, EntriesWithALineBreakAreLeftOutOfThePlaylist) {
  answer(SongFinding::kFound, "\\\\pc\\music\\Song.mp3",
         {"\\\\pc\\music\\Song.mp3", "\\\\pc\\music\\two\nlines.mp3", "\\\\pc\\music\\cr\r.mp3",
          "\\\\pc\\music\\Next.mp3"});
  writeJob("song", "Song.mp3");
  run();
  EXPECT_EQ("#M3U\r\n\\\\pc\\music\\Song.mp3\r\n\\\\pc\\music\\Next.mp3\r\n", files_.files[kPlaylist]);
  EXPECT_EQ("success\r\n", result());

  // Nothing left to play: no playlist, and no success.
  files_.files.clear();
  answer(SongFinding::kFound, "\\\\pc\\music\\Song.mp3", {"\\\\pc\\music\\two\nlines.mp3"});
  writeJob("song", "Song.mp3");
  run();
  EXPECT_EQ("not mixable\r\n", result());
  EXPECT_EQ(0u, files_.files.count(kPlaylist));
}

// The player's text is the system's own (on Windows its code page), the
// library's UTF-8: the song's name is asked in UTF-8, the entries are written in
// the player's text, and one that text cannot hold is left out.
TEST_F(VorblendTest, TheSongIsAskedInUtf8AndTheEntriesWrittenInThePlayersText) {
  const std::string cafe = "\\\\pc\\music\\Caf\xc3\xa9 \xc3\x9cn\xc3\xaf" "code.mp3";
  const std::string song = "\\\\pc\\music\\\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\xad\x8c.mp3";
  bool cafeFits = false;
  bool songFits = false;
  std::string cafeText = platform::nativeTextFromUtf8(cafe, &cafeFits);
  std::string songText = platform::nativeTextFromUtf8(song, &songFits);
  ASSERT_TRUE(cafeFits);
  answer(SongFinding::kFound, cafe, {cafe, song});
  writeJob("song", platform::nativeTextFromUtf8("Caf\xc3\xa9 \xc3\x9cn\xc3\xaf" "code.mp3"));
  run();
  EXPECT_EQ("findSong(Caf\xc3\xa9 \xc3\x9cn\xc3\xaf" "code.mp3)", library_.calls.at(1));
  EXPECT_EQ("#M3U\r\n" + cafeText + "\r\n" + (songFits ? songText + "\r\n" : ""), files_.files[kPlaylist]);
  EXPECT_EQ("success\r\n", result());
}

TEST_F(VorblendTest, RefusesABasisOtherThanSong) {
  for (const char* basis : {"Song", "SONG", "song ", "artist"}) {
    boxes_.shown.clear();
    writeJob(basis, "Song.mp3");
    run();
    EXPECT_EQ("Only the 'song' basis for generating a playlist is currently supported.", onlyBox());
    EXPECT_EQ(core::MessageIcon::kError, boxes_.shown[0].icon);
    EXPECT_TRUE(library_.calls.empty());
    EXPECT_EQ("<none>", result());
  }
}

TEST_F(VorblendTest, ReportsAJobThatCannotBeRead) {
  run();
  EXPECT_EQ("Error reading config file '/opt/sentrel/pl.txt':\r\n\r\nError 53: No such file or directory",
            onlyBox());
  boxes_.shown.clear();
  files_.files[kJobPath] = "song\r\nSong.mp3\r\n/x.m3u\r\n";
  run();
  EXPECT_EQ("Error reading config file '/opt/sentrel/pl.txt':\r\n\r\nError 62: Input past end of file",
            onlyBox());
  EXPECT_TRUE(library_.calls.empty());
}

TEST_F(VorblendTest, EveryFailureShowsItsBoxAndWritesNoResult) {
  const std::string open = "An error occurred trying to open the mixer system:\r\n\r\nError 7: broken";
  const std::string gen = "Error generating playlist:\r\n\r\nError 7: broken";
  for (const char* call : {"open", "findSong(b.mp3)", "mixAround(6)"}) {
    files_.files.clear();
    boxes_.shown.clear();
    library_ = FakeMusicLibrary();
    answer(SongFinding::kFound, "\\\\pc\\music\\b.mp3", {"\\\\pc\\music\\b.mp3", "\\\\pc\\music\\a.mp3"});
    library_.failures[call] = Status::failure(7, "broken");
    writeJob("song", "b.mp3");
    run();
    EXPECT_EQ(std::string(call) == "open" ? open : gen, onlyBox()) << call;
    EXPECT_EQ(call, library_.calls.back());
    EXPECT_EQ("<none>", result()) << call;
    EXPECT_EQ(0u, files_.files.count(kPlaylist)) << call;
  }
}

TEST_F(VorblendTest, ReportsPlaylistAndResultFilesThatCannotBeWritten) {
  answer(SongFinding::kFound, "\\\\pc\\music\\a.mp3", {"\\\\pc\\music\\a.mp3"});
  writeJob("song", "a.mp3");
  files_.unwritable.insert(std::string(kPlaylist) + ".part");
  run();
  EXPECT_EQ("Error opening output file '" + std::string(kPlaylist) +
                "':\r\n\r\nError 75: Permission denied",
            onlyBox());
  EXPECT_EQ("<none>", result());

  boxes_.shown.clear();
  files_.unwritable = {kResult};
  run();
  EXPECT_EQ("Error opening result file '" + std::string(kResult) +
                "':\r\n\r\nError 75: Permission denied",
            onlyBox());
  EXPECT_EQ(1u, files_.files.count(kPlaylist));
}

}  // namespace
}  // namespace generator
