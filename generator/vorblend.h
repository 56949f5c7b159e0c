#pragma once

#include <string>

namespace core {
class MessageBox;
}
namespace platform {
class FileSystem;
}

namespace generator {

class MixerSystemFactory;

/// The caption of every box the generator shows.
extern const char kVorblendCaption[];

/// What one generator run works with.
struct GeneratorServices {
  platform::FileSystem& files;
  MixerSystemFactory& mixers;
  core::MessageBox& boxes;
};

/// The job path from a program's argument vector: argv[1] to argv[argc - 1]
/// joined with blanks, without one pair of surrounding double quotes (the form in
/// which a path with blanks arrives from a caller that quotes it).
std::string argumentTextFromArgs(int argc, const char* const* argv);

/// Runs the generator once on the job file named by argumentText: reads the job,
/// finds the song in the mixer system's library, mixes, writes the playlist and
/// the result word. Every failure is reported in one box, after which the run
/// ends without a result file. Never throws; the caller ends the process.
void runVorblend(const std::string& argumentText, GeneratorServices& services);

}  // namespace generator
