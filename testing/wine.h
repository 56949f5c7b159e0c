#pragma once

namespace testing_support {

/// Whether the test runs under Wine rather than on Windows itself (always false
/// on other systems), for the few contracts Wine does not keep.
bool runningUnderWine();

}  // namespace testing_support
