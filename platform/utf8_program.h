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

}  // namespace platform
