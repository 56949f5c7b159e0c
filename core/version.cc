#include "core/version.h"

namespace core {

const char kVersion[] = SENTREL_VERSION;

}  // namespace core
