/*
 * Sends two boxes to one stream and compares the whole output, so their order and line ends count
 * too.
 */
#include "shell/headless/stream_message_box.h"

#include <gtest/gtest.h>

#include <sstream>

namespace shell {
namespace {

TEST(StreamMessageBox, WritesCaptionAndTextWithLineFeeds) {
  std::ostringstream out;
  StreamMessageBox box(out);
  box.show(core::MessageIcon::kError, "Vorblend", "Error generating playlist:\r\n\r\nError 7: broken");
  // The CR in "one\rtwo" has no LF behind it and must survive.
  box.show(core::MessageIcon::kInformation, "Vorblend", "one\rtwo");
  EXPECT_EQ("Vorblend: Error generating playlist:\n\nError 7: broken\nVorblend: one\rtwo\n", out.str());
}

}  // namespace
}  // namespace shell
