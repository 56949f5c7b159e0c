// Runs the real programs: songlib builds a catalog beside a copy of Vorblend,
// Vorblend turns a job file into a playlist and a result word.

#include <gtest/gtest.h>

#include <filesystem>

#include "generator/job_file.h"
#include "generator/result_file.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "testing/test_music.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class VorblendProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(programDir_);
    fs::copy_file(VORBLEND_PROGRAM, vorblend_);
    fs::copy_file(SONGLIB_PROGRAM, programDir_ + "/songlib");
  }
  platform::ProcessResult run(const std::string& program, const std::vector<std::string>& args) {
    errors_.clear();
    return platform::systemProcessRunner().runAndWait({
        program, args, [this](const std::string& line) { errors_ += line + "\n"; }});
  }
  void buildLibrary() {
    std::string music = dir_.file("music");
    ASSERT_TRUE(testing_support::makeMusicFile(music + "/Rock/Song.mp3", {"The Band", "Rock", "One", "Song", 1999}));
    ASSERT_TRUE(testing_support::makeMusicFile(music + "/Pop/Song.mp3", {"Pop Star", "Pop", "Two", "Song", 2005}));
    ASSERT_TRUE(testing_support::makeMusicFile(music + "/Rock/Loud.ogg", {"Other Band", "Rock", "", "Loud", 1998}));
    ASSERT_TRUE(testing_support::makeMusicFile(music + "/quiet.wav", {}));
    // Named, so that an installed package's catalog is never taken instead.
    std::string db = "--db=" + programDir_ + "/songlib.db";
    ASSERT_EQ(0, run(programDir_ + "/songlib", {db, "root", "add", music, "\\\\PC\\music"}).exitCode) << errors_;
    ASSERT_EQ(0, run(programDir_ + "/songlib", {db, "scan"}).exitCode) << errors_;
    ASSERT_TRUE(fs::exists(programDir_ + "/songlib.db"));
  }
  std::string writeJob(const std::string& matchName) {
    generator::GeneratorJob job{"song", matchName, playlist_, programDir_ + "/" + generator::GeneratorResultFile};
    std::string path = programDir_ + "/" + generator::GeneratorJobFile;
    EXPECT_TRUE(generator::writeGeneratorJobFile(files_, path, job));
    return path;
  }
  std::string read(const std::string& path) {
    std::string text = "<missing>";
    files_.readFile(path, &text);
    return text;
  }

  testing_support::TempDir dir_;
  std::string programDir_ = dir_.file("program dir");
  std::string vorblend_ = programDir_ + "/Vorblend";
  std::string playlist_ = dir_.file("Auto Generated Playlist.m3u");
  std::string result_ = programDir_ + "/plresult.txt";
  platform::FileSystem& files_ = platform::systemFileSystem();
  std::string errors_;
};

TEST_F(VorblendProgramTest, WritesThePlaylistAndSuccess) {
  buildLibrary();
  platform::ProcessResult done = run(vorblend_, {writeJob("rock\\SONG.mp3")});
  ASSERT_TRUE(done.started()) << done.reason;
  EXPECT_EQ(0, done.exitCode);
  // Each song of the mix with why it is there, and a mix shorter than asked says
  // why, for the watcher's log.
  EXPECT_EQ("Vorblend: 1. Song.mp3: the song the mix is made around\n"
            "Vorblend: 2. Loud.ogg: chosen by its tags; same genre as the seed\n"
            "Vorblend: 3. Song.mp3: chosen by its tags\n"
            "Vorblend: the mix has 3 of the 20 songs asked for: the library has only 3 songs to mix by their tags\n",
            errors_);
  EXPECT_EQ("success\r\n", read(result_));
  EXPECT_EQ("#M3U\r\n\\\\PC\\music\\Rock\\Song.mp3\r\n\\\\PC\\music\\Rock\\Loud.ogg\r\n\\\\PC\\music\\Pop\\Song.mp3\r\n",
            read(playlist_));
  EXPECT_FALSE(fs::exists(playlist_ + ".part"));

  EXPECT_EQ(0, run(vorblend_, {writeJob("quiet.wav")}).exitCode);  // a result, if not the hoped-for one
  EXPECT_EQ("not mixable\r\n", read(result_));
  run(vorblend_, {writeJob("Jazz\\Song.mp3")});
  EXPECT_EQ("not found\r\n", read(result_));
  // A job typed by hand, with LF line ends, reads the same.
  ASSERT_TRUE(files_.writeFile(programDir_ + "/typed.txt", "song\nRock\\Song.mp3\n" + playlist_ + "\n" + result_ + "\n"));
  run(vorblend_, {programDir_ + "/typed.txt"});
  EXPECT_NE(std::string::npos, errors_.find("\nVorblend: the mix has 3 of the 20 songs")) << errors_;
  EXPECT_EQ("success\r\n", read(result_));
  // A job path with a blank, split by a caller that did not quote it.
  run(vorblend_, {programDir_.substr(0, programDir_.rfind(' ')), "dir/pl.txt"});
  EXPECT_EQ("", errors_);
}

// A song copied in after the last scan is scanned and analysed on the spot and
// mixed by its sound; a file that is not there is still not found.
TEST_F(VorblendProgramTest, ASongNewToTheLibraryIsTakenInAndMixed) {
  buildLibrary();
  std::string fresh = dir_.file("music") + "/New/Fresh.mp3";
  ASSERT_TRUE(testing_support::makeMusicFile(fresh, {"New Band", "Rock", "Three", "Fresh", 2020}, 12, "pinknoise"));
  ASSERT_EQ(0, run(vorblend_, {writeJob("New\\Fresh.mp3")}).exitCode) << errors_;
  EXPECT_NE(std::string::npos, errors_.find("Vorblend: New\\Fresh.mp3 was new to the library: " + fresh +
                                            " was scanned and analysed now\n"))
      << errors_;
  EXPECT_EQ("success\r\n", read(result_));
  EXPECT_EQ(0u, read(playlist_).find("#M3U\r\n\\\\PC\\music\\New\\Fresh.mp3\r\n")) << read(playlist_);
  ASSERT_EQ(0, run(programDir_ + "/songlib", {"--db=" + programDir_ + "/songlib.db", "show", "New/Fresh.mp3"}).exitCode);

  // Not a music file the library can read: not found, and the log says why.
  ASSERT_TRUE(files_.writeFile(dir_.file("music") + "/New/Broken.mp3", std::string(4096, 'x')));
  ASSERT_EQ(0, run(vorblend_, {writeJob("New\\Broken.mp3")}).exitCode) << errors_;
  EXPECT_EQ("not found\r\n", read(result_));
  EXPECT_NE(std::string::npos, errors_.find("Vorblend: New\\Broken.mp3 is new to the library and could not be read: "))
      << errors_;
}

// Each failure also ends the program with 1, for someone who runs it by hand.
TEST_F(VorblendProgramTest, ReportsFailuresOnStandardErrorWithoutAResult) {
  EXPECT_EQ(1, run(vorblend_, {}).exitCode);
  EXPECT_EQ(
      "Vorblend: Syntax: Vorblend [config file]\n\nThis program is meant to be executed by another program.\n"
      "It's not intended for interactive use.  See the docs for more info.\n",
      errors_);
  std::string job = writeJob("Song.mp3");
  files_.writeFile(job, "song\r\nSong.mp3\r\n" + playlist_ + "\r\n");
  EXPECT_EQ(1, run(vorblend_, {job}).exitCode);
  EXPECT_EQ("Vorblend: Error reading config file '" + job + "':\n\nError 62: Input past end of file\n", errors_);
  // A catalog that does not exist (named, as an installed package's catalog
  // would be found in place of a missing one beside the program) is not made.
  std::string missing = dir_.file("no catalog/songlib.db");
  EXPECT_EQ(1, run(vorblend_, {"--db=" + missing, writeJob("Song.mp3")}).exitCode);
  EXPECT_EQ(0u, errors_.find("Vorblend: An error occurred trying to open the mixer system:\n\nError ")) << errors_;
  EXPECT_FALSE(fs::exists(result_));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(programDir_ + "/songlib.db"));
}

}  // namespace
