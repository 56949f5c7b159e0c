/*
 * Runs the dotted-address parser over a table of accepted and rejected texts, checking both the
 * answer and what happens to the output value.
 */
#include "platform/dotted_address.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ParseDottedAddress, TakesFourDecimalPartsAndNothingElse) {
  struct Case {
    const char* text;
    bool dotted;
    unsigned char bytes[4];
  } cases[] = {
      {"192.168.1.20", true, {192, 168, 1, 20}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"256.0.0.1", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1..3.4", false, {}},
      {"010.0.0.1", false, {}},  // octal to some systems
      {"1.2.3.4 ", false, {}},
      {" 1.2.3.4", false, {}},
      {"1234.1.1.1", false, {}},
      {"kitchen", false, {}},
      {"3com.example", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The 7 is a marker: a rejected text must leave it in place.
    std::uint32_t address = 7;
    EXPECT_EQ(c.dotted, platform::parseDottedAddress(c.text, &address));
    std::uint32_t expected = 7;
    // Copying the bytes in memory order gives network byte order on any host, matching what the
    // parser stores.
    if (c.dotted) std::memcpy(&expected, c.bytes, 4);
    EXPECT_EQ(expected, address);
  }
}

}  // namespace
