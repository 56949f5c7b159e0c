#include "platform/paths.h"

namespace platform {

const char kPathSeparator = '/';

}  // namespace platform
