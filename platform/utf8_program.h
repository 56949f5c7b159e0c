#pragma once

#include <string>
#include <vector>

namespace platform {

// The song library keeps all text as UTF-8. On Windows a program's narrow
// arguments, environment and module name are in the ANSI code page, which cannot
// name every file; these give them as UTF-8 on every system.

/// The program's arguments after its name, as UTF-8 (on Windows taken from the
/// wide command line, argc and argv otherwise).
std::vector<std::string> utf8Arguments(int argc, char** argv);

/// Full path of the running executable as UTF-8; empty when it cannot be found.
std::string utf8ExecutablePath();

/// The value of the environment variable name as UTF-8; false when it is not set.
bool utf8Environment(const char* name, std::string* value);

/// Makes the console show the program's UTF-8 output as such (Windows consoles
/// otherwise read it in their own code page). Nothing elsewhere.
void useUtf8Console();

/// UTF-8 text in the encoding the program's narrow file and window calls take:
/// the same bytes on POSIX; on Windows the ANSI code page, a character it lacks
/// becoming '?'. *exact, when given, is false when one did.
std::string nativeTextFromUtf8(const std::string& utf8, bool* exact = nullptr);
/// The other way: text in that encoding (a player's name of a song, a narrow
/// file name) as UTF-8.
std::string utf8FromNativeText(const std::string& native);

}  // namespace platform
