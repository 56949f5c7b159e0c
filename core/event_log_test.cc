/*
 * Drives the event log on one thread with a clock that is moved by hand and a file system that
 * lives in memory, then compares the whole text of the log file and the lines that recording sinks
 * have collected. The expected values are complete texts, so a missing, extra or reordered line
 * fails a test as surely as a wrong word. Failures of the disk are played by putting the log's
 * path into the fake's set of unwritable files and taking it out again. The last test alone uses
 * the system's clock and a real file, because it is about two threads appending at once.
 */
#include "core/event_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "testing/fake_clock.h"
#include "testing/fake_file_system.h"
#include "testing/log_file.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::FakeClock;
using testing_support::FakeFileSystem;

// Has no lock of its own, so it suits tests that log from a single thread.
struct RecordingSink : core::LogSink {
  void addLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// The two vectors grow together: priorities[i] belongs to lines[i].
struct RecordingMirror : core::LogMirror {
  void addLine(const std::string& line, core::LogPriority priority) override {
    lines.push_back(line);
    priorities.push_back(priority);
  }
  std::vector<std::string> lines;
  std::vector<core::LogPriority> priorities;
};

// The log with its file path already set, so that a test's first message reaches the file.
struct Log {
  Log() : log(clock, files) { log.setFilePath("/prog/sentrel.log"); }
  // The file as a text stream reads it.
  std::string text() { return testing_support::textAsRead(files.files["/prog/sentrel.log"]); }
  // Starts away from 0, so that a stamp of [0] shows the count running from the first message and
  // not from the clock's own zero.
  FakeClock clock{5000};
  FakeFileSystem files;
  // Declared after clock and files because it keeps references to both: members are built in this
  // order and destroyed in the reverse one.
  core::EventLog log;
};

// Of "two\n\n" one line feed is dropped and the log adds its own, which leaves an empty line
// behind it. A line feed inside a message stays, and what follows it gets no stamp.
TEST(EventLog, StampsCountFromTheFirstLineAndDropOneLineFeed) {
  Log l;
  l.log.logMessage("first %s\n", "line");
  l.clock.advance(1234);
  l.log.logMessage("two\n\n");
  l.log.logMessage("mid\ndle");
  EXPECT_EQ("[0] first line\n[1234] two\n\n[1234] mid\ndle\n", l.text());
}

// Compares the stored bytes, since text() reads the file as a text stream does and would hide
// which line end was written.
TEST(EventLog, EveryLineFeedOfTheFileIsTheSystemsLineEnd) {
  Log l;
  l.log.logMessage("one\n");
  l.log.logMessage("two\nthree");
  std::string lineEnd = platform::kTextLineEnd;
  EXPECT_EQ("[0] one" + lineEnd + "[0] two" + lineEnd + "three" + lineEnd, l.files.files["/prog/sentrel.log"]);
}

TEST(PrintableText, ControlCharactersBecomeQuestionMarks) {
  // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
  // 'd' is one. The byte 0xe9 must stay: read as a signed char it is negative, so a plain
  // comparison with 0x20 would take it for a control character.
  EXPECT_EQ("a?b?c?[2J?d\xe9 e", core::printableText("a\rb\nc\x1b[2J\x7f" "d\xe9 e"));
  // The length 5 is given so that the closing NUL belongs to the text; without it the string would
  // end before the NUL.
  EXPECT_EQ("?tab?", core::printableText(std::string("\ttab\0", 5)));
}

// 0x80000000 ms after the first line the 32-bit difference has only its top bit set, which read as
// signed is -2147483648. The second advance makes 2^32 in all, which wraps to 0.
TEST(EventLog, StampIsTheUnsignedDifferenceReadSigned) {
  Log l;
  l.log.logMessage("start");
  l.clock.advance(0x80000000u);
  l.log.logMessage("late");
  l.clock.advance(0x80000000u);
  l.log.logMessage("wrapped");
  EXPECT_EQ("[0] start\n[-2147483648] late\n[0] wrapped\n", l.text());
}

// The view counts as hidden until told otherwise, so the first line goes to the file alone, and
// showing the view later does not bring it back.
TEST(EventLog, ListBoxGetsLinesOnlyWhileShown) {
  Log l;
  RecordingSink sink;
  l.log.setSink(&sink);
  l.log.logMessage("hidden");
  l.log.setViewHidden(false);
  l.log.logMessage("shown %d", 7);
  EXPECT_EQ(std::vector<std::string>{"[0] shown 7"}, sink.lines);
  EXPECT_EQ("[0] hidden\n[0] shown 7\n", l.text());
}

TEST(EventLog, MirrorGetsEveryLineAsTheFileDoesWithItsPriority) {
  Log l;
  RecordingMirror mirror;
  l.log.setMirror(&mirror);
  l.log.logMessage("hidden view %d\n", 1);
  l.clock.advance(20);
  l.log.logMessage("two\nlines");
  l.log.log(core::LogPriority::kWarning, "[ATQueueFile] Unable to queue file on %s", "kitchen");
  // The words after the tag would make this a warning; the priority passed to log() has to win
  // over them.
  l.log.log(core::LogPriority::kError, "[x] Warning: said so, but it is an error");
  EXPECT_EQ((std::vector<std::string>{"[0] hidden view 1", "[20] two\nlines", "[20] [ATQueueFile] Unable to queue file on kitchen",
                                      "[20] [x] Warning: said so, but it is an error"}),
            mirror.lines);
  using P = core::LogPriority;
  EXPECT_EQ((std::vector<P>{P::kInfo, P::kInfo, P::kWarning, P::kError}), mirror.priorities);
  EXPECT_EQ("[0] hidden view 1\n[20] two\nlines\n[20] [ATQueueFile] Unable to queue file on kitchen\n"
            "[20] [x] Warning: said so, but it is an error\n",
            l.text());
}

TEST(PriorityOfWords, FollowsTheFirstWordAfterStampAndTag) {
  using P = core::LogPriority;
  const struct {
    const char* line;
    P expected;
  } cases[] = {
      {"[12] [monitorFiles] Entering monitoring loop", P::kInfo},
      {"[0] [readConfigFile] WARNING: Unable to open config file", P::kWarning},
      {"[5] Warning: Monitoring thread didn't terminate in time", P::kWarning},
      {"ERROR: Unable to create monitoring thread!", P::kError},
      {"[5] [generatePlaylist] ERROR - unknown playlist type x", P::kError},
      {"[httpRequest] Error: connect() failed", P::kError},
      {"[5] ERR: Winsock failed", P::kError},
      {"[5] [httpRequest] Warning - more data was received", P::kWarning},
      // A name from outside that reads like a priority word gives none.
      {"[7] Mon Mar 01 09:05:07 2004 - ACCESS: ERROR.m3u", P::kInfo},
      {"[7] [logAccess] Playlist generation: Warning.mp3", P::kInfo},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, core::priorityOfWords(c.line)) << c.line;
}

// A full disk: the log says so once where it still can be heard, goes on, and
// once the file takes lines again it says so there too, with what it lacks.
TEST(EventLog, AnUnwritableFileIsToldOnceAndItsReturnToo) {
  Log l;
  RecordingMirror mirror;
  RecordingMirror reporter;
  l.log.setMirror(&mirror);
  l.log.setFileReporter(&reporter, "free some space");
  // This first message fixes the start of the stamps, so the later ones read 10 and 20.
  l.log.logMessage("kept");
  l.files.unwritable.insert("/prog/sentrel.log");
  l.clock.advance(10);
  l.log.logMessage("lost 1");
  l.log.logMessage("lost 2");
  l.files.unwritable.clear();
  l.clock.advance(10);
  l.log.logMessage("back");
  l.log.logMessage("and on");
  const std::string trouble =
      "[10] [logMessage] Warning: Unable to write the log file /prog/sentrel.log: Permission denied; its lines are "
      "lost until it can be written again (free some space)";
  const std::string again =
      "[20] [logMessage] Warning: The log file /prog/sentrel.log can be written again; 2 line(s) could not be "
      "written to it";
  // Two lines for the whole outage: the second lost message is not reported again.
  EXPECT_EQ((std::vector<std::string>{trouble, again}), reporter.lines);
  // The order matters: the trouble follows the line whose write failed, while the news of the
  // return comes before the line that got through.
  EXPECT_EQ((std::vector<std::string>{"[0] kept", "[10] lost 1", trouble, "[10] lost 2", again, "[20] back",
                                      "[20] and on"}),
            mirror.lines);
  // The file, too, gets the news before "back", so the gap is marked where it lies. The count of 2
  // covers "lost 1", which set off the report, and "lost 2".
  EXPECT_EQ("[0] kept\n" + again + "\n[20] back\n[20] and on\n", l.text());
}

// Where the mirror is the reporter (standard error under the journal), each
// line about the file reaches it once.
TEST(EventLog, AReporterThatIsTheMirrorHearsOnce) {
  Log l;
  RecordingMirror mirror;
  l.log.setMirror(&mirror);
  l.log.setFileReporter(&mirror);
  l.files.unwritable.insert("/prog/sentrel.log");
  l.log.logMessage("lost");
  l.files.unwritable.clear();
  l.log.logMessage("back");
  // Two messages and two notes make 4; telling mirror and reporter separately would make 6. ASSERT
  // stops the test here, as the checks below index into the vector.
  ASSERT_EQ(4u, mirror.lines.size());
  EXPECT_EQ("[0] lost", mirror.lines[0]);
  EXPECT_NE(std::string::npos, mirror.lines[1].find("Unable to write the log file"));
  EXPECT_NE(std::string::npos, mirror.lines[2].find("can be written again; 1 line(s)"));
  EXPECT_EQ("[0] back", mirror.lines[3]);
}

// The file and the list box cut differently. The file takes the stamp and then 4095 characters of
// message; the list box line is 4095 characters with its stamp, so "[0] " leaves room for 4091 of
// the message.
TEST(EventLog, LongMessagesAreCutAt4095Characters) {
  Log l;
  RecordingSink sink;
  l.log.setSink(&sink);
  l.log.setViewHidden(false);
  std::string big(5000, 'm');
  l.log.logMessage("%s", big.c_str());
  EXPECT_EQ("[0] " + std::string(4095, 'm') + "\n", l.text());
  ASSERT_EQ(1u, sink.lines.size());
  EXPECT_EQ(4095u, sink.lines[0].size());
}

TEST(EventLog, UnwritableFileLosesLinesSilently) {
  Log l;
  l.files.unwritable.insert("/prog/sentrel.log");
  l.log.logMessage("lost");
  // Asks with count() because text() goes through operator[], which would itself create the entry.
  EXPECT_EQ(0u, l.files.files.count("/prog/sentrel.log"));
}

// Two threads append to a real file at once: every line arrives whole.
TEST(EventLogOnRealFile, LinesOfTwoThreadsNeverSplit) {
  testing_support::TempDir dir;
  core::EventLog log(platform::systemClock(), platform::systemFileSystem());
  log.setFilePath(dir.file("sentrel.log"));
  // Shorter than the 4095 cut, so a line that is not 3000 equal letters can only come from mixed
  // writes. One letter for each thread shows whose text was mixed in.
  const std::string a(3000, 'a'), b(3000, 'b');
  auto writer = [&log](const std::string& text) {
    for (int i = 0; i < 300; ++i) log.logMessage("%s", text.c_str());
  };
  std::thread first(writer, a), second(writer, b);
  // Both threads are joined before the file is read and before the log they refer to goes out of
  // scope.
  first.join();
  second.join();
  std::ifstream in(dir.file("sentrel.log"));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    // The stamp is taken off first, since its digits depend on the system's clock.
    std::string message = line.substr(line.find("] ") + 2);
    EXPECT_TRUE(message == a || message == b) << "split line " << count;
  }
  // Two threads of 300 messages each; the count finds lines that were lost whole, which the
  // comparison in the loop cannot see.
  EXPECT_EQ(600, count);
}

}  // namespace
