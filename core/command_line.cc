#include "core/command_line.h"

#include <getopt.h>  // getopt_long(): in the C library on Linux, in mingw-w64 on Windows

#include "core/version.h"

namespace core {
namespace {

// getopt_long reports on its own through these; what it found is told apart here
// by the argument it stopped at.
constexpr int kMissingValue = ':';
constexpr int kUnknown = '?';
// getopt_long's code of long option i: above every short option's letter.
constexpr int kLongBase = 256;

int prefixMatches(const std::string& name, const std::vector<OptionSpec>& specs) {
  int matches = 0;
  for (const OptionSpec& spec : specs) matches += std::string(spec.name).compare(0, name.size(), name) == 0;
  return matches;
}

// What went wrong, from getopt_long's code, the option it names in optopt (a
// short option's letter, kLongBase + index for a long one, 0 for an unknown long
// one) and the argument it stopped at.
std::string problemWith(int code, int named, const std::string& arg, const std::vector<OptionSpec>& specs) {
  std::string word = named >= kLongBase  ? "--" + std::string(specs[named - kLongBase].name)
                     : named > 0         ? std::string("-") + static_cast<char>(named)
                                         : arg.substr(0, arg.find('='));
  // The BSD getopt_long (that of mingw-w64) reports a value given to a long
  // option that takes none as a missing value too.
  bool takesNoValue = named >= kLongBase && !specs[named - kLongBase].takesValue;
  if (code == kMissingValue && !takesNoValue) return "option " + word + " needs a value";
  if (named >= kLongBase) return "option " + word + " takes no value";
  if (named == 0 && prefixMatches(word.substr(2), specs) > 1) return "ambiguous option " + word;
  return "unknown option " + word;
}

// The index into specs of the option getopt_long returned as code; -1 if none.
int specIndex(int code, const std::vector<OptionSpec>& specs) {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (code == static_cast<int>(i) + kLongBase || (specs[i].shortName != 0 && code == specs[i].shortName)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

bool CommandLine::has(const std::string& name) const {
  for (const Option& option : options) {
    if (option.name == name) return true;
  }
  return false;
}

std::string CommandLine::value(const std::string& name) const {
  std::string last;
  for (const Option& option : options) {
    if (option.name == name) last = option.value;
  }
  return last;
}

bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                      CommandLine* line, std::string* error, OptionOrder order) {
  // getopt_long permutes the vector it is given: it works on copies.
  std::vector<std::string> texts{"program"};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(&text[0]);
  argv.push_back(nullptr);

  // '+': stop at the first operand; ':' a missing value is told apart from an
  // unknown option.
  std::string shortOptions = order == OptionOrder::kBeforeOperands ? "+:" : ":";
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    int takes = specs[i].takesValue ? required_argument : no_argument;
    longOptions.push_back({specs[i].name, takes, nullptr, static_cast<int>(i) + kLongBase});
    if (specs[i].shortName != 0) shortOptions += std::string(1, specs[i].shortName) + (specs[i].takesValue ? ":" : "");
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;
  optind = 0;  // 0: a full restart, for a program (or test) that reads more than one line
  int argc = static_cast<int>(texts.size());
  for (;;) {
    int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == kMissingValue || code == kUnknown) {
      *error = problemWith(code, optopt, argv[optind - 1], specs);
      return false;
    }
    const OptionSpec& spec = specs[specIndex(code, specs)];
    std::string value = optarg != nullptr ? optarg : "";
    if (spec.takesValue && value.empty()) {
      *error = "option --" + std::string(spec.name) + " needs a value";
      return false;
    }
    line->options.push_back({spec.name, value});
  }
  for (int i = optind; i < argc; ++i) line->operands.push_back(argv[i]);
  return true;
}

int usageError(std::ostream& err, const char* program, const std::string& error, const char* usage) {
  err << program << ": " << error << "\n" << usage;
  return kExitUsage;
}

std::string versionText(const char* program) { return std::string(program) + " " + kVersion + "\n"; }

}  // namespace core
