#pragma once

#include <string>

namespace core {
class MessageBox;
}
namespace platform {
class FileSystem;
}
namespace songlib {
class MusicLibrary;
}

namespace generator {

/// The caption of every box the generator shows.
extern const char kVorblendCaption[];

/// What one generator run works with.
struct GeneratorServices {
  platform::FileSystem& files;
  songlib::MusicLibrary& library;  ///< opened by the run
  core::MessageBox& boxes;
};

/// Runs the generator once on the job file named by argumentText: reads the job,
/// opens the library, finds the song in it, mixes around it, writes the playlist
/// and the result word. Every failure is reported in one box, after which the run
/// ends without a result file. Never throws; the caller ends the process. True
/// when the result word was written (the watcher reads the result file, not this;
/// it gives the program's exit code for someone who runs it by hand).
bool runVorblend(const std::string& argumentText, GeneratorServices& services);

}  // namespace generator
