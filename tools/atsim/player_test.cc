/*
 * Checks Player together with a real ShareMap over folders the fixture fills with small files, so
 * that path mapping, playlist reading and file access run as they do in the tool. Only the clock
 * is faked, which lets the time-out of a message be tested to the millisecond. The tests drive the
 * player through its commands and judge it by the reply line and by single fields cut from its
 * status block.
 */
#include "tools/atsim/player.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "testing/fake_clock.h"
#include "testing/temp_dir.h"
#include "tools/atsim/shares.h"

namespace atsim {
namespace {

const char kTrigger[] = "\\\\PC\\ATCommand\\127.0.0.2\\!Generate Playlist Based on Song.m3u";
const char kPleaseWait[] = "\\\\PC\\ATCommand\\127.0.0.2\\please wait.wav";
const char kSong[] = "\\\\PC\\music\\Rock\\Song.mp3";

// A player on real folders: the watcher's base directory and a music folder.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() : shares_(platform::systemFileSystem()), player_(shares_, platform::systemFileSystem(), clock_) {
    // The entry has no folder, so it must resolve beside the playlist, which gives kPleaseWait.
    // The CR LF must not end up in the name.
    base_.write("base/127.0.0.2/!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
    base_.write("base/127.0.0.2/please wait.wav", "RIFF....WAVE");
    base_.write("music/Rock/Song.mp3", std::string(5000, 's'));
    base_.write("music/Pop/Other.mp3", "other");
    // Mixes a comment line, a full UNC entry and a relative one. From \\PC\music\lists,
    // "..\Pop\Other.mp3" leads to \\PC\music\Pop\Other.mp3.
    base_.write("music/lists/Auto Generated Playlist.m3u",
                "#EXTM3U\n\\\\PC\\music\\Rock\\Song.mp3\n..\\Pop\\Other.mp3\n");
    shares_.add("\\\\PC\\ATCommand", base_.file("base"));
    shares_.add("\\\\PC\\music", base_.file("music"));
  }

  std::string field(const std::string& name) {
    std::string status = player_.status();
    // The line end before the name and the "=" after it pin the match to a whole name: "Source"
    // does not hit "SourceID". A field that is absent gives "<missing>", which keeps it apart from
    // one that is present but empty.
    std::size_t at = status.find("\r\n" + name + "=");
    if (at == std::string::npos) return "<missing>";
    // The 3 skips CR, LF and "=", leaving at on the first character of the value.
    at += name.size() + 3;
    return status.substr(at, status.find("\r\n", at) - at);
  }

  // The order of these members matters: player_ keeps references to clock_ and shares_, so both
  // must be constructed before it and destroyed after it.
  testing_support::TempDir base_;
  testing_support::FakeClock clock_;
  ShareMap shares_;
  Player player_;
};

TEST_F(PlayerTest, StatusIsOneBlockOfNameValueLines) {
  std::string status = player_.status();
  EXPECT_EQ(status.compare(0, 10, "[Status]\r\n"), 0);
  EXPECT_EQ(status.substr(status.size() - 14), "[End Status]\r\n");
  for (const char* name : {"State", "QueueLen", "CurrIndex", "Title", "Artist", "Album", "Genre", "Source", "SourceID"})
    EXPECT_NE(field(name), "<missing>") << name;
  EXPECT_EQ(field("State"), "Stopped");
}

TEST_F(PlayerTest, PlayingTheTriggerPlaylistQueuesAndStreamsItsRelativeEntry) {
  EXPECT_EQ(player_.play(kTrigger), "Error 0 - Success");
  EXPECT_EQ(field("State"), "Playing");
  EXPECT_EQ(field("SourceID"), kPleaseWait);
  EXPECT_EQ(field("Source"), "\\\\PC\\ATCommand");
  EXPECT_EQ(field("Title"), "please wait");
  EXPECT_EQ(field("QueueLen"), "1");
  // "RIFF....WAVE" is 12 bytes long, so this count shows that the song was read and not merely
  // queued.
  EXPECT_EQ(field("BytesRead"), "12");
  EXPECT_EQ(field("Error"), "");
}

TEST_F(PlayerTest, SharesAndFoldersMatchIgnoringCase) {
  EXPECT_EQ(player_.play("\\\\pc\\MUSIC\\rock\\SONG.MP3"), "Error 0 - Success");
  // The count is the size of Rock/Song.mp3, so share, folder and file were each found despite
  // their different case.
  EXPECT_EQ(field("BytesRead"), "5000");
  EXPECT_EQ(field("Error"), "");
}

TEST_F(PlayerTest, AMissingOrUnmappedSongIsAnErrorTheStatusShows) {
  player_.play("\\\\PC\\music\\Rock\\Gone.mp3");
  // The failed song still becomes the current one; the reason stands in Error, worded differently
  // for a missing file and for an unmapped share.
  EXPECT_EQ(field("SourceID"), "\\\\PC\\music\\Rock\\Gone.mp3");
  EXPECT_EQ(field("Error"), "Cannot open \\\\PC\\music\\Rock\\Gone.mp3");
  player_.play("\\\\NAS\\music\\a.mp3");
  EXPECT_EQ(field("Error"), "Not on a mapped share: \\\\NAS\\music\\a.mp3");
  // A playlist that cannot be read is refused in the reply itself.
  EXPECT_EQ(player_.play("\\\\PC\\music\\missing.m3u"), "Error 2 - File not found");
  // A song that opens must clear the error left by the ones before.
  player_.play(kSong);
  EXPECT_EQ(field("Error"), "");
}

TEST_F(PlayerTest, StopAndClearKeepTheLastSongAndTheQueueFileListIsFoundByName) {
  player_.play(kTrigger);
  EXPECT_EQ(player_.command("stop"), "Error 0 - Success");
  EXPECT_EQ(player_.command("clear"), "Error 0 - Success");
  EXPECT_EQ(field("State"), "Stopped");
  EXPECT_EQ(field("QueueLen"), "0");
  // Clearing empties the queue but not the record of the song last started.
  EXPECT_EQ(field("SourceID"), kPleaseWait);
  EXPECT_EQ(player_.command("play"), "Error 3 - Queue is empty");

  // A bare name in another case: the player has to search the shares for it.
  EXPECT_EQ(player_.queueFile("list", "auto generated playlist.m3u"), "Error 0 - Success");
  EXPECT_EQ(player_.queue(), "* \\\\PC\\music\\Rock\\Song.mp3\n  \\\\PC\\music\\Pop\\Other.mp3\n");
  // Queueing alone starts nothing; the first entry is marked as current and waits for "play".
  EXPECT_EQ(field("State"), "Stopped");
  EXPECT_EQ(player_.command("play"), "Error 0 - Success");
  EXPECT_EQ(field("SourceID"), kSong);
  EXPECT_EQ(player_.command("next"), "Error 0 - Success");
  EXPECT_EQ(field("SourceID"), "\\\\PC\\music\\Pop\\Other.mp3");
  EXPECT_EQ(field("CurrIndex"), "1");
  // Index 1 is the last of two entries, so "next" stops the player instead of wrapping to the
  // start.
  EXPECT_EQ(player_.command("next"), "Error 0 - Success");
  EXPECT_EQ(field("State"), "Stopped");
}

// A PC of Windows-1252: the player names a file "Café.mp3" (UTF-8 on this
// machine) in those bytes, in its status and in the playlists it reads.
TEST_F(PlayerTest, ThePcsCharacterSetNamesTheFilesOfItsShares) {
  CodePage windows1252;
  ASSERT_TRUE(windows1252.set("WINDOWS-1252"));
  // player_ refers to shares_ itself, not to a copy, so it follows this change although it was
  // built earlier.
  shares_.setCodePage(windows1252);
  // The literal is split before "code" because "c" is a hexadecimal digit and would otherwise be
  // taken into the escape \xaf. The lines below split theirs for the same reason.
  base_.write("music/Caf\xc3\xa9/\xc3\x9cn\xc3\xaf" "code.mp3", "12345");
  base_.write("music/lists/Mix.m3u", "\\\\PC\\music\\Caf\xe9\\\xdcn\xef" "code.mp3\r\n");
  const std::string pcName = "\\\\PC\\music\\Caf\xe9\\\xdcn\xef" "code.mp3";
  EXPECT_EQ(shares_.pcText("\\\\PC\\music\\Caf\xc3\xa9\\\xc3\x9cn\xc3\xaf" "code.mp3"), pcName);
  EXPECT_EQ(player_.play(pcName), "Error 0 - Success");
  EXPECT_EQ(field("SourceID"), pcName);
  EXPECT_EQ(field("BytesRead"), "5");
  EXPECT_EQ(field("Error"), "");
  EXPECT_EQ(player_.queueFile("list", "mix.m3u"), "Error 0 - Success");
  EXPECT_EQ(shares_.findFile("\xdcn\xef" "code.mp3"), pcName);
  // Named in UTF-8, the file is not found: the PC would not have it.
  player_.play("\\\\PC\\music\\Caf\xc3\xa9\\\xc3\x9cn\xc3\xaf" "code.mp3");
  // Read as Windows-1252, the two bytes c3 a9 are two characters rather than one "é", so no folder
  // on disk matches.
  EXPECT_NE(field("Error"), "");
  CodePage unknown;
  EXPECT_FALSE(unknown.set("NO-SUCH-CHARSET"));
}

TEST_F(PlayerTest, QueueFileRefusesWhatItCannotFindOrDoes) {
  EXPECT_EQ(player_.queueFile("list", "nowhere.m3u"), "Error 2 - File not found");
  EXPECT_EQ(player_.queueFile("folder", "x"), "Error 4 - Unknown type");
  EXPECT_EQ(player_.command("dance"), "Error 1 - Unknown command");
  EXPECT_EQ(player_.queueFile("file", kSong), "Error 0 - Success");
  EXPECT_EQ(player_.queueFile("list", "\\\\PC\\music\\lists\\Auto Generated Playlist.m3u"), "Error 0 - Success");
  // One song from "file" and two from the playlist; the refused calls before them added nothing.
  EXPECT_EQ(field("QueueLen"), "3");
}

TEST_F(PlayerTest, TheDisplayKeepsTheLastMessageForItsTimeout) {
  EXPECT_EQ(player_.display(), "Line1=\nLine2=\nTimeout=\nShown=0\nMessages=0\n");
  player_.setMessage("Choose a song to generate an ", "instant-mix playlist from.", "3");
  // A time-out of "3" means 3000 ms: the message still shows at 2999 and is gone one millisecond
  // later, though its text is kept.
  clock_.advance(2999);
  EXPECT_EQ(player_.display(),
            "Line1=Choose a song to generate an \nLine2=instant-mix playlist from.\nTimeout=3\nShown=1\nMessages=1\n");
  clock_.advance(1);
  EXPECT_NE(player_.display().find("Shown=0"), std::string::npos);
  player_.setMessage("stays", "", "");
  // With an empty time-out, even 100 seconds do not hide the message.
  clock_.advance(100000);
  EXPECT_EQ(player_.display(), "Line1=stays\nLine2=\nTimeout=\nShown=1\nMessages=2\n");
}

}  // namespace
}  // namespace atsim
