#include "shell/headless/journal.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(JournalLine, PrefixIsThatOfThePriority) {
  EXPECT_EQ("<3>[5] [ATQueueFile] Unable to queue file on 127.0.0.2",
            journalLine("[5] [ATQueueFile] Unable to queue file on 127.0.0.2", core::LogPriority::kError));
  EXPECT_EQ("<4>[5] x", journalLine("[5] x", core::LogPriority::kWarning));
  EXPECT_EQ("<6>[7] ACCESS: ERROR.m3u", journalLine("[7] ACCESS: ERROR.m3u", core::LogPriority::kInfo));
}

}  // namespace
}  // namespace shell
