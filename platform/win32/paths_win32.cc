/*
 * Supplies the Windows path separators, a separator test and the CRLF line end.
 */
#include "platform/paths.h"

namespace platform {

const char kPathSeparator = '\\';
const char kPathSeparators[] = "\\/";

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

const char kTextLineEnd[] = "\r\n";

}  // namespace platform
