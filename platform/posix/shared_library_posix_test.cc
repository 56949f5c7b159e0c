/*
 * Loads libraries through loadSharedLibrary: one that exists and must yield a working function,
 * and one that does not and must give a reason.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedLibrary, LoadsALibraryAndFindsItsFunctions) {
  std::string error;
  std::unique_ptr<platform::SharedLibrary> math = platform::loadSharedLibrary("libm.so.6", &error);
  ASSERT_NE(nullptr, math) << error;
  auto cosine = reinterpret_cast<double (*)(double)>(math->symbol("cos"));
  ASSERT_NE(nullptr, cosine);
  // Calling through the pointer shows that it is the real function, not merely non-null.
  EXPECT_DOUBLE_EQ(std::cos(0.5), cosine(0.5));
  EXPECT_EQ(nullptr, math->symbol("no_such_function_anywhere"));
}

TEST(SharedLibrary, AMissingLibrarySaysWhy) {
  std::string error;
  EXPECT_EQ(nullptr, platform::loadSharedLibrary("libno-such-library.so.1", &error));
  EXPECT_NE(std::string::npos, error.find("libno-such-library.so.1")) << error;
}

}  // namespace
