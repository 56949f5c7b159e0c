/*
 * Answers a constant false, as Wine only stands in for Windows.
 */
#include "testing/wine.h"

namespace testing_support {

bool runningUnderWine() { return false; }

}  // namespace testing_support
