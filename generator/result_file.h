#pragma once

#include <string>

#include "platform/result.h"

namespace platform {
class FileSystem;
}

namespace generator {

/// File name of the result file in the watcher's program directory.
extern const char GeneratorResultFile[];

/// The result words the generator writes.
extern const char kResultSuccess[];
extern const char kResultNotMixable[];
extern const char kResultNotFound[];

/// The result file's text: the word and CR LF.
std::string formatResultFile(const std::string& word);

/// Creates or truncates the result file at path and writes word and CR LF;
/// fails, with the system's reason, when the file cannot be written.
platform::Result writeResultFile(platform::FileSystem& files, const std::string& path,
                                 const std::string& word);

/// The result word of a result file's text: its first line, at most 254
/// characters, without its line end (an LF and a CR directly before it).
std::string resultWordOf(const std::string& text);

/// Reads the result word of the file at path into word (empty for an empty file).
/// Fails, with the system's reason, when the file cannot be opened or read.
platform::Result readResultWord(platform::FileSystem& files, const std::string& path, std::string* word);

/// true when word is "success", ignoring the case of A-Z.
bool isSuccessResult(const std::string& word);

}  // namespace generator
