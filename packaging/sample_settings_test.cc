// The packaged sample of the settings names every key with its built-in
// default: with every setting line uncommented it changes nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/settings.h"
#include "testing/test_watcher.h"

namespace {

TEST(SampleSettings, EveryKeyWithItsDefault) {
  std::ifstream in(SAMPLE_SETTINGS);
  ASSERT_TRUE(in) << SAMPLE_SETTINGS;
  std::string line, uncommented;
  std::set<std::string> keys;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != '#' || line[1] == ' ' || line.find('=') == std::string::npos) continue;
    uncommented += line.substr(1) + "\n";
    keys.insert(line.substr(1, line.find('=') - 1));
  }
  const std::vector<std::string> names = core::settingKeyNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), keys);

  testing_support::TestWatcher w;
  w.ctx.configPath = "/etc/sentrel/sentrel.cfg";
  w.files.files[w.ctx.configPath] = uncommented;
  ASSERT_TRUE(core::readConfigFile(w.ctx));
  const core::Settings defaults;
  const core::Settings& read = w.ctx.settings;
  const std::int32_t core::Settings::*integers[] = {
      &core::Settings::AccessTimePollInterval, &core::Settings::AccessTimeFullPassInterval,
      &core::Settings::DelayBeforeSongCheck,   &core::Settings::SongCheckInterval,
      &core::Settings::UserTimeout,            &core::Settings::PlaylistGeneratorTimeout,
      &core::Settings::MsgDelayChooseSong,
      &core::Settings::MsgDelaySuccessful,     &core::Settings::MsgDelayFailed,
      &core::Settings::MsgDelayBusy,           &core::Settings::MsgDelayTimeout};
  for (auto field : integers) EXPECT_EQ(defaults.*field, read.*field);
  const std::string core::Settings::*texts[] = {
      &core::Settings::BaseMonitorDir,         &core::Settings::PlaylistTriggerFilename,
      &core::Settings::PlaylistDummyFilename,  &core::Settings::PlaylistOutputBaseFilename,
      &core::Settings::PlaylistOutputFilename, &core::Settings::PlaylistGeneratorFilename,
      &core::Settings::ATPassword,             &core::Settings::MsgLine1ChooseSong,
      &core::Settings::MsgLine2ChooseSong,     &core::Settings::MsgLine1Successful,
      &core::Settings::MsgLine2Successful,     &core::Settings::MsgLine1Failed,
      &core::Settings::MsgLine2Failed,         &core::Settings::MsgLine1Busy,
      &core::Settings::MsgLine2Busy,           &core::Settings::MsgLine1Timeout,
      &core::Settings::MsgLine2Timeout};
  for (auto field : texts) EXPECT_EQ(defaults.*field, read.*field);
}

}  // namespace
