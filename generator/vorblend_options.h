#pragma once

#include <string>
#include <vector>

namespace generator {

/// The generator's command line.
struct VorblendOptions {
  std::string catalogPath;   ///< --db: the song library's catalog; empty: the usual places
  std::string argumentText;  ///< the job path, as argumentTextOf makes it; empty: none given
  bool help = false;
  bool version = false;
};

/// The usage text of --help.
extern const char kVorblendUsage[];

/// Reads the generator's arguments (without the program's name): options first,
/// then the job path. false, with *error one line naming the option, when an
/// option is unknown or lacks its value.
bool readVorblendOptions(const std::vector<std::string>& args, VorblendOptions* options, std::string* error);

/// The job path from the operands: joined with blanks, without one pair of
/// surrounding double quotes (the form in which a path with blanks arrives from
/// a caller that quotes it, or in parts from one that does not).
std::string argumentTextOf(const std::vector<std::string>& operands);

}  // namespace generator
