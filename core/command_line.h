#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace core {

/// One option of a program's command line: --name, or -c when shortName is set.
struct OptionSpec {
  const char* name;       ///< long name without the dashes, such as "config"
  char shortName;         ///< 0: no short form
  bool takesValue;        ///< --name VALUE and --name=VALUE
};

/// A command line as read by the GNU rules.
struct CommandLine {
  struct Option {
    std::string name;   ///< the long name, whichever form was given
    std::string value;  ///< empty for an option without a value
  };
  std::vector<Option> options;        ///< in the order given
  std::vector<std::string> operands;  ///< everything that is no option, in order

  /// true when the option was given at least once.
  bool has(const std::string& name) const;
  /// The value of the option's last occurrence; empty when not given.
  std::string value(const std::string& name) const;
};

/// How options and operands may mix.
enum class OptionOrder {
  kAnywhere,      ///< options before, between and after the operands
  kBeforeOperands ///< the first operand ends the options
};

/// Reads args (without the program's name) with getopt_long: long options as
/// --name VALUE or --name=VALUE (or an unambiguous beginning of the name),
/// short ones as -c VALUE or -cVALUE, "--" ends the options. false, with *error one line naming the culprit ("unknown
/// option --foo", "option --config needs a value"), when an option is unknown,
/// ambiguous, lacks its value (an empty value counts as none) or has one it does
/// not take. Not reentrant: the
/// program's main thread only.
bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                      CommandLine* line, std::string* error, OptionOrder order = OptionOrder::kAnywhere);

/// Exit code of a program that was called the wrong way.
constexpr int kExitUsage = 2;

/// Writes "program: error", a line feed and the usage to err; returns kExitUsage.
int usageError(std::ostream& err, const char* program, const std::string& error, const char* usage);

/// The text of --version: "program version" and a line feed.
std::string versionText(const char* program);

}  // namespace core
