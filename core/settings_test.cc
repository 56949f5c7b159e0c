/*
 * Feeds small configuration texts to readConfigFile through a fake file system and compares the
 * resulting settings, and in several tests the complete log, with fixed expectations. The
 * table-driven tests build a new Watcher for every row, store the row's text as the settings file,
 * read it and look at one field through a pointer to member. Log lines land in the same fake file
 * system, so warnings can be compared as plain text. The last test reads no file and checks a
 * newly constructed Settings.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/context.h"
#include "platform/paths.h"
#include "testing/log_file.h"
#include "testing/test_watcher.h"

namespace {

// A watcher over fakes whose log is the file /prog/sentrel.log.
struct Watcher : testing_support::TestWatcher {
  // The folder keeps its trailing slash because the settings path is programDir with "sentrel.cfg"
  // put straight after it; read() stores its text under exactly that path.
  Watcher() {
    ctx.programDir = "/prog/";
    log.setFilePath("/prog/sentrel.log");
  }
  // Replaces the settings file and reads it at once. The result says whether the file could be
  // read, not whether its lines were accepted, so a refused value still gives true.
  bool read(const std::string& text) {
    files.files["/prog/sentrel.cfg"] = text;
    return core::readConfigFile(ctx).ok();
  }
  std::string logText() { return testing_support::textAsRead(files.files["/prog/sentrel.log"]); }
};

// One settings text and the value a text field must hold afterwards. The pointer to member lets a
// single loop check different fields.
struct TextCase {
  const char* file;
  std::string core::Settings::*field;
  const char* expected;
};

// Covers how a line is split and unquoted. The key ends at the first '=', so "a=b.wav" survives
// whole, and key case does not matter. An empty pair of quotes stores an empty text, whereas
// nothing after '=' leaves the earlier value.
TEST(ReadConfigFile, ReadsTextValuesByTheGrammar) {
  const std::string kLong(300, 'x');
  // An opening quote costs the value its last character as well, closing quote or not: "Please
  // wait without its end becomes Please wai, and a lone quote leaves the default. The long
  // MsgLine1Busy value has 48 characters and is cut to kMostMessageCharacters, 43, which keeps the
  // forty digits and ABC.
  const TextCase cases[] = {
      {"ATPassword=secret\nATPassword=\"\"\n", &core::Settings::ATPassword, ""},
      {"ATPassword=secret\nATPassword=\n", &core::Settings::ATPassword, "secret"},
      {"PlaylistDummyFilename=\"Please wait\"\n", &core::Settings::PlaylistDummyFilename, "Please wait"},
      {"PlaylistDummyFilename=\"Please wait\n", &core::Settings::PlaylistDummyFilename, "Please wai"},
      {"PlaylistDummyFilename=\"\n", &core::Settings::PlaylistDummyFilename, "please wait.wav"},
      {"PlaylistDummyFilename=say \"hi\" x\n", &core::Settings::PlaylistDummyFilename, "say \"hi\" x"},
      {"PlaylistDummyFilename=wait  \n", &core::Settings::PlaylistDummyFilename, "wait  "},
      {"PlaylistDummyFilename=a=b.wav\n", &core::Settings::PlaylistDummyFilename, "a=b.wav"},
      {"PlaylistDummyFilename =x.wav\n", &core::Settings::PlaylistDummyFilename, "please wait.wav"},
      {"\tPlaylistDummyFilename=x.wav\n", &core::Settings::PlaylistDummyFilename, "please wait.wav"},
      {"#PlaylistDummyFilename=x.wav\n;PlaylistDummyFilename=y\n'PlaylistDummyFilename=y\n"
       "/PlaylistDummyFilename=y\n PlaylistDummyFilename=y\n",
       &core::Settings::PlaylistDummyFilename, "please wait.wav"},
      {"PLAYLISTDUMMYFILENAME=x.wav", &core::Settings::PlaylistDummyFilename, "x.wav"},
      {"PlaylistDummyFilename=one.wav\r\nPlaylistDummyFilename=two.wav\r\n",
       &core::Settings::PlaylistDummyFilename, "two.wav"},
      {"MsgLine1Busy=line with cr\r\n", &core::Settings::MsgLine1Busy, "line with cr"},
      {"no equals sign here\nMsgLine1Busy\n", &core::Settings::MsgLine1Busy,
       "Someone is currently making a playlist"},
      {"MsgLine1Busy=0123456789012345678901234567890123456789ABCDEFGH\n", &core::Settings::MsgLine1Busy,
       "0123456789012345678901234567890123456789ABC"},
      // Saved as UTF-8 with its byte-order mark (as Notepad does): the first key is read.
      {"\xEF\xBB\xBFMsgLine1Busy=first\r\n", &core::Settings::MsgLine1Busy, "first"},
      {"\xEF\xBB\xBF\r\nMsgLine1Busy=second\r\n", &core::Settings::MsgLine1Busy, "second"},
      // A mark anywhere else is text like any other.
      {"MsgLine1Busy=x\n\xEF\xBB\xBFMsgLine1Busy=y\n", &core::Settings::MsgLine1Busy, "x"},
  };
  // A new Watcher per row starts from the defaults again, so a value stored by one row cannot
  // satisfy the next.
  for (const TextCase& c : cases) {
    Watcher w;
    EXPECT_TRUE(w.read(c.file));
    // The file text is streamed into the failure message because the rows have no names.
    EXPECT_EQ(c.expected, w.ctx.settings.*c.field) << c.file;
  }
}

// The integer counterpart of TextCase: the file text, the field to look at and the number it must
// hold.
struct IntCase {
  const char* file;
  std::int32_t core::Settings::*field;
  std::int32_t expected;
};

// Digits count up to the first other character, so 250ms gives 250, while "fast" has no digit and
// keeps the default 2000. Quotes come off before the number is read. The MsgDelay fields take
// negative numbers unchanged, which makes them suitable for showing saturation at both ends of the
// 32-bit range.
TEST(ReadConfigFile, ReadsIntegerValuesByTheGrammar) {
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int,
  // and the minus sign is applied only after the literal is formed.
  const IntCase cases[] = {
      {"usertimeout=5000\n", &core::Settings::UserTimeout, 5000},
      {"SongCheckInterval=fast\n", &core::Settings::SongCheckInterval, 2000},
      {"SongCheckInterval=250ms\n", &core::Settings::SongCheckInterval, 250},
      {"MsgDelayBusy=  -40\n", &core::Settings::MsgDelayBusy, -40},
      {"MsgDelayBusy=+7\n", &core::Settings::MsgDelayBusy, 7},
      {"MsgDelayBusy=99999999999\n", &core::Settings::MsgDelayBusy, 2147483647},
      {"MsgDelayBusy=-99999999999\n", &core::Settings::MsgDelayBusy, -2147483647 - 1},
      {"MsgDelayBusy=-1\n", &core::Settings::MsgDelayBusy, -1},
      {"MsgDelayFailed=\"12\"\n", &core::Settings::MsgDelayFailed, 12},
      {"UserTimeout=5001\nUserTimeout=5002", &core::Settings::UserTimeout, 5002},
      // A value that is no number leaves what the key had.
      {"UserTimeout=5001\nUserTimeout=soon", &core::Settings::UserTimeout, 5001},
      {"\n", &core::Settings::PlaylistGeneratorTimeout, 120000},
      {"playlistgeneratortimeout=1500\n", &core::Settings::PlaylistGeneratorTimeout, 1500},
  };
  for (const IntCase& c : cases) {
    Watcher w;
    EXPECT_TRUE(w.read(c.file));
    EXPECT_EQ(c.expected, w.ctx.settings.*c.field) << c.file;
  }
}

TEST(ReadConfigFile, LongLinesAreReadAsPiecesOf1023Characters) {
  Watcher w;
  // The first piece is a comment; the second piece starts a setting of its own.
  std::string first = "#" + std::string(1022, 'c');
  // The '#' and 1022 letters fill one piece of 1023 characters exactly, so UserTimeout=7700 begins
  // the second piece and counts as a setting although it stands on the comment's line.
  EXPECT_TRUE(w.read(first + "UserTimeout=7700\nSongCheckInterval=500\n"));
  EXPECT_EQ(7700, w.ctx.settings.UserTimeout);
  // After the line feed, reading is back in step with the lines of the file.
  EXPECT_EQ(500, w.ctx.settings.SongCheckInterval);
  // A comment whose line feed is the 1,023rd, 1,024th or 1,025th character: the
  // setting on the next line is read whole in each case.
  for (std::size_t length : {1022u, 1023u, 1024u}) {
    // A separate watcher per length is needed: all three expect 7800, so a shared one could pass
    // on the value left by an earlier length.
    Watcher each;
    // With length 1024, the first piece takes 1023 characters and the second holds just the last
    // 'c' and the line feed, which is no setting.
    EXPECT_TRUE(each.read("#" + std::string(length - 1, 'c') + "\nUserTimeout=7800\n"));
    EXPECT_EQ(7800, each.ctx.settings.UserTimeout) << length;
  }
}

TEST(ReadConfigFile, MissingFileKeepsDefaultsAndWarns) {
  Watcher w;
  // Calls readConfigFile directly, since read() would create the file and reduce the outcome to a
  // bool.
  platform::Result read = core::readConfigFile(w.ctx);
  EXPECT_EQ(platform::Outcome::kNotFound, read.outcome);
  EXPECT_EQ(120000, w.ctx.settings.UserTimeout);
  // The whole log is compared, so this also proves that no "Processed config file" line follows a
  // failed read.
  EXPECT_EQ("[0] [readConfigFile] WARNING: Unable to open config file, using defaults "
            "(was looking for /prog/sentrel.cfg): No such file or directory\n",
            w.logText());
}

TEST(ReadConfigFile, LogsProcessedFileAndCutsWithoutShowingTheValue) {
  Watcher w;
  // 130 characters are three more than kMostPasswordCharacters, so the value is stored as its
  // first 127.
  EXPECT_TRUE(w.read("ATPassword=" + std::string(130, 's') + "\n"));
  EXPECT_EQ(std::string(127, 's'), w.ctx.settings.ATPassword);
  std::string log = w.logText();
  EXPECT_NE(std::string::npos, log.find("ATPassword"));
  // Three letters are the shortest usable probe: "ATPassword" and "Processed" both contain "ss"
  // themselves.
  EXPECT_EQ(std::string::npos, log.find("sss"));
  EXPECT_NE(std::string::npos, log.find("[readConfigFile] Processed config file /prog/sentrel.cfg\n"));
}

// One carriage return before the line feed belongs to the line ending; in "5000\r\r\n" the other
// stays in the value and gets it refused. A key with blanks around it is reported in its standard
// spelling, but "UserTimeouts " matches no key even when trimmed, so it passes silently, as does
// the unknown Colour.
TEST(ReadConfigFile, ValuesNotReadAsWrittenAreNamedByKeyNeverByValue) {
  // In each row exactly one of text and integer is set, and it decides which expected value
  // counts; the other is a filler.
  struct Case {
    const char* file;
    std::string core::Settings::*text;  // or
    std::int32_t core::Settings::*integer;
    std::string textExpected;
    std::int32_t intExpected;
    const char* line;  // the one line logged before the processed line; null: none
  } cases[] = {
      {"PlaylistOutputFilename=/o/Ax\rzz.m3u\n", &core::Settings::PlaylistOutputFilename, nullptr,
       core::Settings().PlaylistOutputFilename, 0,
       "[readConfigFile] Warning: value of PlaylistOutputFilename holds a line break or another control character, "
       "the line is skipped"},
      {"ATPassword=zz\x01zz\n", &core::Settings::ATPassword, nullptr, "", 0,
       "[readConfigFile] Warning: value of ATPassword holds a line break or another control character, the line is "
       "skipped"},
      {"MsgLine1Busy=\"zz\tzz\"\n", &core::Settings::MsgLine1Busy, nullptr, "Someone is currently making a playlist",
       0, "[readConfigFile] Warning: value of MsgLine1Busy holds a line break or another control character, the line "
       "is skipped"},
      {"UserTimeout=5000\r\r\n", nullptr, &core::Settings::UserTimeout, "", 120000,
       "[readConfigFile] Warning: value of UserTimeout holds a line break or another control character, the line is "
       "skipped (UserTimeout stays 120000)"},
      {"AccessTimePollInterval=fast\n", nullptr, &core::Settings::AccessTimePollInterval, "", 100,
       "[readConfigFile] Warning: value of AccessTimePollInterval is not a number, the line is skipped "
       "(AccessTimePollInterval stays 100)"},
      {"AccessTimePollInterval= -\n", nullptr, &core::Settings::AccessTimePollInterval, "", 100,
       "[readConfigFile] Warning: value of AccessTimePollInterval is not a number, the line is skipped "
       "(AccessTimePollInterval stays 100)"},
      {"PlaylistGeneratorTimeout=abc\n", nullptr, &core::Settings::PlaylistGeneratorTimeout, "", 120000,
       "[readConfigFile] Warning: value of PlaylistGeneratorTimeout is not a number, the line is skipped "
       "(PlaylistGeneratorTimeout stays 120000)"},
      {"SongCheckInterval=250ms\n", nullptr, &core::Settings::SongCheckInterval, "", 250, nullptr},
      {"SongCheckInterval= +250\n", nullptr, &core::Settings::SongCheckInterval, "", 250, nullptr},
      {"UserTimeout =5000\n", nullptr, &core::Settings::UserTimeout, "", 120000,
       "[readConfigFile] Warning: key UserTimeout is written with a blank or tab before '=', the line is not read"},
      {"\tusertimeout\t=5000\n", nullptr, &core::Settings::UserTimeout, "", 120000,
       "[readConfigFile] Warning: key UserTimeout is written with a blank or tab before '=', the line is not read"},
      {"UserTimeouts =5000\nColour=zz\n", nullptr, &core::Settings::UserTimeout, "", 120000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Watcher w;
    EXPECT_TRUE(w.read(c.file));
    if (c.text != nullptr) {
      EXPECT_EQ(c.textExpected, w.ctx.settings.*c.text);
    } else {
      EXPECT_EQ(c.intExpected, w.ctx.settings.*c.integer);
    }
    std::string expected = c.line != nullptr ? "[0] " + std::string(c.line) + "\n" : "";
    // Comparing the complete log catches a surplus warning and a leaked value alike.
    EXPECT_EQ(expected + "[0] [readConfigFile] Processed config file /prog/sentrel.cfg\n", w.logText());
  }
}

// A time typed too small would poll a core away, ask a player hundreds of times a
// second or end every run at once: it is raised to its floor, and the log says so.
TEST(ReadConfigFile, TimesBelowTheirFloorAreRaisedToIt) {
  // Zero stays zero for PlaylistGeneratorTimeout, where it means no limit, but -1 becomes 1000, so
  // a negative number does not switch the limit off. AccessTimePollInterval gives zero no such
  // meaning and raises it to 10.
  struct Case {
    const char* line;
    std::int32_t core::Settings::*field;
    std::int32_t expected;
    // Warnings in the order they are logged. For SongCheckInterval=-99999999999 there are two: the
    // number first saturates to -2147483648, and that is then raised to 100.
    std::vector<const char*> warnings;
  } cases[] = {
      {"AccessTimePollInterval=0", &core::Settings::AccessTimePollInterval, 10,
       {"[setIntSetting] Warning: value of AccessTimePollInterval is below 10 ms, 10 used"}},
      {"AccessTimePollInterval=-5", &core::Settings::AccessTimePollInterval, 10,
       {"[setIntSetting] Warning: value of AccessTimePollInterval is below 10 ms, 10 used"}},
      {"AccessTimePollInterval=10", &core::Settings::AccessTimePollInterval, 10, {}},
      {"AccessTimeFullPassInterval=0", &core::Settings::AccessTimeFullPassInterval, 0, {}},
      {"AccessTimeFullPassInterval=-1", &core::Settings::AccessTimeFullPassInterval, 0,
       {"[setIntSetting] Warning: value of AccessTimeFullPassInterval is below 0 ms, 0 used"}},
      {"DelayBeforeSongCheck=-3", &core::Settings::DelayBeforeSongCheck, 0,
       {"[setIntSetting] Warning: value of DelayBeforeSongCheck is below 0 ms, 0 used"}},
      {"SongCheckInterval=-1", &core::Settings::SongCheckInterval, 100,
       {"[setIntSetting] Warning: value of SongCheckInterval is below 100 ms, 100 used"}},
      {"SongCheckInterval=-99999999999", &core::Settings::SongCheckInterval, 100,
       {"[setIntSetting] Warning: value of SongCheckInterval out of range, -2147483648 used",
        "[setIntSetting] Warning: value of SongCheckInterval is below 100 ms, 100 used"}},
      {"UserTimeout=999", &core::Settings::UserTimeout, 1000,
       {"[setIntSetting] Warning: value of UserTimeout is below 1000 ms, 1000 used"}},
      {"PlaylistGeneratorTimeout=0", &core::Settings::PlaylistGeneratorTimeout, 0, {}},
      {"PlaylistGeneratorTimeout=-1", &core::Settings::PlaylistGeneratorTimeout, 1000,
       {"[setIntSetting] Warning: value of PlaylistGeneratorTimeout is below 1000 ms, 1000 used (0: no limit)"}},
      {"PlaylistGeneratorTimeout=5", &core::Settings::PlaylistGeneratorTimeout, 1000,
       {"[setIntSetting] Warning: value of PlaylistGeneratorTimeout is below 1000 ms, 1000 used (0: no limit)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Watcher w;
    EXPECT_TRUE(w.read(std::string(c.line) + "\n"));
    EXPECT_EQ(c.expected, w.ctx.settings.*c.field);
    std::string expected;
    for (const char* warning : c.warnings) expected += "[0] " + std::string(warning) + "\n";
    EXPECT_EQ(expected + "[0] [readConfigFile] Processed config file /prog/sentrel.cfg\n", w.logText());
  }
}

// BaseMonitorDir, PlaylistOutputFilename and PlaylistGeneratorFilename have no initialiser in the
// struct, so their expected values must come from the constructor.
TEST(Settings, DefaultsOnThisPlatform) {
  core::Settings s;
  // Choosing at run time by the path separator keeps both sets of expectations compiled on either
  // platform.
  bool windows = platform::kPathSeparator == '\\';
  EXPECT_EQ(windows ? "c:\\ATCommand" : "/srv/ATCommand", s.BaseMonitorDir);
  EXPECT_EQ(windows ? "c:\\ATCommand\\Auto Generated Playlist.m3u" : "/srv/ATCommand/Auto Generated Playlist.m3u",
            s.PlaylistOutputFilename);
  EXPECT_EQ(windows ? "Vorblend.exe" : "Vorblend", s.PlaylistGeneratorFilename);
  EXPECT_EQ(100, s.AccessTimePollInterval);
  EXPECT_EQ(60000, s.AccessTimeFullPassInterval);
  EXPECT_EQ("", s.ATPassword);
  EXPECT_EQ("mixable.  Please choose another one.", s.MsgLine2Failed);
}

}  // namespace
