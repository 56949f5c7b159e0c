/*
 * Checks journalLine against complete expected lines, so the prefix must be right and the line
 * behind it must come back unchanged.
 */
#include "shell/headless/journal.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// The cases cover lines with a stamp alone and with a stamp and a tag, and words ended by a colon
// or a space. The last two hold "ERROR" and "error" further back: their first words are "ACCESS"
// and "recv", so both stay at "<6>".
TEST(JournalLine, PriorityFollowsTheWordsOfTheMessage) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"[12] [monitorFiles] Entering monitoring loop", "<6>[12] [monitorFiles] Entering monitoring loop"},
      {"[0] [readConfigFile] WARNING: Unable to open config file", "<4>[0] [readConfigFile] WARNING: Unable to open config file"},
      {"[5] Warning: Monitoring thread didn't terminate in time", "<4>[5] Warning: Monitoring thread didn't terminate in time"},
      {"[5] ERROR: Unable to create monitoring thread!", "<3>[5] ERROR: Unable to create monitoring thread!"},
      {"[5] [generatePlaylist] ERROR - unknown playlist type x", "<3>[5] [generatePlaylist] ERROR - unknown playlist type x"},
      {"[5] [httpRequest] Error: connect() failed", "<3>[5] [httpRequest] Error: connect() failed"},
      {"[5] ERR: Winsock failed", "<3>[5] ERR: Winsock failed"},
      {"[5] [httpRequest] Warning - more data was received", "<4>[5] [httpRequest] Warning - more data was received"},
      {"[7] ACCESS: /srv/ATCommand/ERROR.m3u", "<6>[7] ACCESS: /srv/ATCommand/ERROR.m3u"},
      {"[7] [httpRequest] recv() failed, Winsock error 104", "<6>[7] [httpRequest] recv() failed, Winsock error 104"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, journalLine(c.line));
}

}  // namespace
}  // namespace shell
