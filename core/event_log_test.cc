/*
 * Checks how EventLog stamps, cuts and stores messages, and which sinks receive them. Most tests
 * use the Log fixture, whose fake clock moves when a test advances it and whose fake files can be
 * read back afterwards. RecordingSink takes the place of the list box or the mirror. The last test
 * uses the system's clock and a real file, with two threads writing at once.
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

struct RecordingSink : core::LogSink {
  void addLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// clock and files are declared before log because EventLog keeps references to both: they are
// built first and destroyed last.
struct Log {
  Log() : log(clock, files) { log.setFilePath("/prog/sentrel.log"); }
  // The file as a text stream reads it.
  std::string text() { return testing_support::textAsRead(files.files["/prog/sentrel.log"]); }
  // With a start other than 0, a stamp of [0] shows that the first message's tick was subtracted.
  FakeClock clock{5000};
  FakeFileSystem files;
  core::EventLog log;
};

TEST(EventLog, StampsCountFromTheFirstLineAndDropOneLineFeed) {
  Log l;
  l.log.logMessage("first %s\n", "line");
  l.clock.advance(1234);
  // One of the two line feeds is dropped and the log adds its own, so a blank line remains in the
  // file.
  l.log.logMessage("two\n\n");
  l.log.logMessage("mid\ndle");
  EXPECT_EQ("[0] first line\n[1234] two\n\n[1234] mid\ndle\n", l.text());
}

TEST(EventLog, EveryLineFeedOfTheFileIsTheSystemsLineEnd) {
  Log l;
  l.log.logMessage("one\n");
  l.log.logMessage("two\nthree");
  std::string lineEnd = platform::kTextLineEnd;
  EXPECT_EQ("[0] one" + lineEnd + "[0] two" + lineEnd + "three" + lineEnd, l.files.files["/prog/sentrel.log"]);
}

TEST(PrintableText, ControlCharactersBecomeQuestionMarks) {
  // The literal is split after \x7f because the hex escape would otherwise take in the d. Byte
  // 0xe9 is kept: it is compared as unsigned, not as a negative char.
  EXPECT_EQ("a?b?c?[2J?d\xe9 e", core::printableText("a\rb\nc\x1b[2J\x7f" "d\xe9 e"));
  // The length 5 is given so that the closing NUL counts as part of the text.
  EXPECT_EQ("?tab?", core::printableText(std::string("\ttab\0", 5)));
}

TEST(EventLog, StampIsTheUnsignedDifferenceReadSigned) {
  Log l;
  l.log.logMessage("start");
  // The difference 0x80000000 reads as -2147483648 in 32 signed bits; advancing by as much again
  // wraps the tick to its start, hence [0].
  l.clock.advance(0x80000000u);
  l.log.logMessage("late");
  l.clock.advance(0x80000000u);
  l.log.logMessage("wrapped");
  EXPECT_EQ("[0] start\n[-2147483648] late\n[0] wrapped\n", l.text());
}

TEST(EventLog, ListBoxGetsLinesOnlyWhileShown) {
  Log l;
  RecordingSink sink;
  // Setting the sink is not enough: the view counts as hidden until setViewHidden(false).
  l.log.setSink(&sink);
  l.log.logMessage("hidden");
  l.log.setViewHidden(false);
  l.log.logMessage("shown %d", 7);
  EXPECT_EQ(std::vector<std::string>{"[0] shown 7"}, sink.lines);
  EXPECT_EQ("[0] hidden\n[0] shown 7\n", l.text());
}

TEST(EventLog, MirrorGetsEveryLineAsTheFileDoes) {
  Log l;
  RecordingSink mirror;
  // The view stays hidden throughout, which does not hold back the mirror.
  l.log.setMirror(&mirror);
  l.log.logMessage("hidden view %d\n", 1);
  l.clock.advance(20);
  l.log.logMessage("two\nlines");
  EXPECT_EQ((std::vector<std::string>{"[0] hidden view 1", "[20] two\nlines"}), mirror.lines);
  EXPECT_EQ("[0] hidden view 1\n[20] two\nlines\n", l.text());
}

TEST(EventLog, LongMessagesAreCutAt4095Characters) {
  Log l;
  RecordingSink sink;
  l.log.setSink(&sink);
  l.log.setViewHidden(false);
  std::string big(5000, 'm');
  l.log.logMessage("%s", big.c_str());
  // The message is cut before the stamp is added, so the file line holds all 4095 characters after
  // "[0] ". The list-box line is cut again with its stamp, leaving 4091 of them.
  EXPECT_EQ("[0] " + std::string(4095, 'm') + "\n", l.text());
  ASSERT_EQ(1u, sink.lines.size());
  EXPECT_EQ(4095u, sink.lines[0].size());
}

TEST(EventLog, UnwritableFileLosesLinesSilently) {
  Log l;
  l.files.unwritable.insert("/prog/sentrel.log");
  l.log.logMessage("lost");
  // count() is used because operator[] would create the entry being looked for.
  EXPECT_EQ(0u, l.files.files.count("/prog/sentrel.log"));
}

// Two threads append to a real file at once: every line arrives whole.
TEST(EventLogOnRealFile, LinesOfTwoThreadsNeverSplit) {
  testing_support::TempDir dir;
  core::EventLog log(platform::systemClock(), platform::systemFileSystem());
  log.setFilePath(dir.file("sentrel.log"));
  // 3000 characters stay below the 4095 limit, so a shortened message can only come from a split
  // line.
  const std::string a(3000, 'a'), b(3000, 'b');
  auto writer = [&log](const std::string& text) {
    for (int i = 0; i < 300; ++i) log.logMessage("%s", text.c_str());
  };
  std::thread first(writer, a), second(writer, b);
  first.join();
  second.join();
  std::ifstream in(dir.file("sentrel.log"));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    // Stamps depend on the real clock, so only the text after "] " is compared.
    std::string message = line.substr(line.find("] ") + 2);
    EXPECT_TRUE(message == a || message == b) << "split line " << count;
  }
  EXPECT_EQ(600, count);
}

}  // namespace
