#pragma once

#include <string>

#include "generator/file_errors.h"
#include "platform/result.h"
#include "songlib/status.h"

namespace platform {
class FileSystem;
}

namespace generator {

using songlib::Status;

/// File name of the job file in the watcher's program directory.
extern const char GeneratorJobFile[];

/// The job the watcher hands to the generator: the four lines of the job file.
struct GeneratorJob {
  std::string basis;         ///< the basis of generation: "song"
  std::string matchName;     ///< path below the player's share, such as Rock\Song.mp3
  std::string playlistPath;  ///< where the playlist is written
  std::string resultPath;    ///< where the result word is written
};

/// The job file's text: each field followed by CR LF, nothing else.
std::string formatGeneratorJob(const GeneratorJob& job);

/// Reads four lines from text into job. A line ends at a CR LF, a CR, an LF or the
/// end of the text, so a job typed by hand with LF line ends reads the same. Text
/// that ends before the fourth line begins is an error (kErrorPastEndOfFile).
/// Lines after the fourth are ignored.
Status parseGeneratorJob(const std::string& text, GeneratorJob* job);

/// Creates or truncates the job file at path and writes the job; fails, with
/// the system's reason, when the file cannot be written, and without writing
/// when a field holds a CR or an LF (it would split the lines).
platform::Result writeGeneratorJobFile(platform::FileSystem& files, const std::string& path,
                                       const GeneratorJob& job);

/// Reads the job file at path: a file that cannot be opened or read, or that is
/// shorter than four lines, gives an error status; the description of a file
/// that cannot be opened or read is the system's reason.
Status readGeneratorJobFile(platform::FileSystem& files, const std::string& path,
                            GeneratorJob* job);

}  // namespace generator
