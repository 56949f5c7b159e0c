/*
 * Runs argument lists through parseCommandLine and compares what comes out, then checks how
 * readWatcherOptions fills its fields. The table test flattens each parse into one string with
 * reading(), so a row pairs arguments with text. Tests that need another option order or other
 * specs call the parser directly.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include "core/watcher_options.h"

namespace {

const std::vector<core::OptionSpec> kSpecs = {
    {"config", 'c', true}, {"state-dir", 0, true}, {"json", 0, false}, {"help", 'h', false}};

// What a line reads as: the options as name=value and the operands, in order, or
// the error.
std::string reading(const std::vector<std::string>& args) {
  // Fresh for each call, because parseCommandLine appends to the line it is given and does not
  // clear it.
  core::CommandLine line;
  std::string error;
  if (!core::parseCommandLine(args, kSpecs, &line, &error)) return "error: " + error;
  std::string text;
  // Operands are quoted and options are not, so "json= 'list' " shows which is which; each item
  // leaves a trailing space.
  for (const auto& option : line.options) text += option.name + "=" + option.value + " ";
  for (const auto& operand : line.operands) text += "'" + operand + "' ";
  return text;
}

TEST(ParseCommandLine, ReadsTheGnuForms) {
  // Where an argument holds "=", an unknown option is named only up to it: "--bogus=1" is reported
  // as --bogus.
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{"--config", "/etc/a.cfg"}, "config=/etc/a.cfg "},
      {{"--config=/etc/a b.cfg"}, "config=/etc/a b.cfg "},
      {{"-c", "x"}, "config=x "},
      {{"-cx"}, "config=x "},
      {{"--conf=x"}, "config=x "},  // an unambiguous beginning of the name
      {{"list", "--json", "Rock"}, "json= 'list' 'Rock' "},
      {{"--json", "--", "--config"}, "json= '--config' "},
      {{"-h", "-"}, "help= '-' "},
      {{"--config=a", "--config", "b"}, "config=a config=b "},
      {{"--bogus"}, "error: unknown option --bogus"},
      {{"--bogus=1"}, "error: unknown option --bogus"},
      {{"-x"}, "error: unknown option -x"},
      {{"--config"}, "error: option --config needs a value"},
      {{"-c"}, "error: option -c needs a value"},
      {{"--config="}, "error: option --config needs a value"},
      {{"--json=yes"}, "error: option --json takes no value"},
      {{"--"}, ""},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const auto& arg : c.args) args += arg + " ";
    // The joined arguments serve only to name the failing row.
    EXPECT_EQ(c.expected, reading(c.args)) << args;
  }
  // The same parser twice in one process starts afresh.
  EXPECT_EQ("config=y ", reading({"-cy"}));
}

TEST(ParseCommandLine, OptionsBeforeOperandsLeaveTheRestAlone) {
  core::CommandLine line;
  std::string error;
  ASSERT_TRUE(core::parseCommandLine({"-cx", "/opt/my", "-dir/pl.txt", "--json"}, kSpecs, &line, &error,
                                     core::OptionOrder::kBeforeOperands));
  EXPECT_EQ("x", line.value("config"));
  EXPECT_EQ((std::vector<std::string>{"/opt/my", "-dir/pl.txt", "--json"}), line.operands);
}

// Needs its own specs: "--co" begins both config and count here, whereas in kSpecs it would begin
// config alone.
TEST(ParseCommandLine, TellsAnAmbiguousBeginning) {
  core::CommandLine line;
  std::string error;
  EXPECT_FALSE(core::parseCommandLine({"--co"}, {{"config", 0, true}, {"count", 0, true}}, &line, &error));
  EXPECT_EQ("ambiguous option --co", error);
}

TEST(WatcherOptions, NamePlacesAndRefuseOperands) {
  core::WatcherOptions options;
  std::string error;
  ASSERT_TRUE(core::readWatcherOptions({"--state-dir=/var/lib/sentrel", "-c", "/etc/sentrel/sentrel.cfg",
                                        "--log-file", "/var/log/sentrel/sentrel.log", "--foreground"},
                                       &options, &error));
  EXPECT_EQ("/etc/sentrel/sentrel.cfg", options.configPath);
  EXPECT_EQ("/var/lib/sentrel", options.stateDir);
  EXPECT_EQ("/var/log/sentrel/sentrel.log", options.logFilePath);
  EXPECT_TRUE(options.foreground);
  EXPECT_FALSE(options.help || options.version);
  // A bare file name is an operand, not a settings path, and makes the reading fail.
  EXPECT_FALSE(core::readWatcherOptions({"sentrel.cfg"}, &options, &error));
  EXPECT_EQ("unexpected argument sentrel.cfg", error);
}

}  // namespace
