/*
 * Turns the build's string-literal macros into constants other code links against.
 */
#include "core/version.h"

namespace core {

const char kVersion[] = SENTREL_VERSION;
const char kBuildDate[] = SENTREL_BUILD_DATE;
const char kBuildTime[] = SENTREL_BUILD_TIME;

}  // namespace core
