/*
 * Sets the path separator and text line end of POSIX systems.
 */
#include "platform/paths.h"

namespace platform {

const char kPathSeparator = '/';
const char kPathSeparators[] = "/";

bool isPathSeparator(char c) { return c == '/'; }

const char kTextLineEnd[] = "\n";

}  // namespace platform
