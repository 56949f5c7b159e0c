#include "songlib/catalog_location.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/local_path.h"

namespace {

TEST(ChooseCatalogPath, OptionThenEnvironmentThenBesideThenPackaged) {
  auto L = testing_support::localPath;
  const std::string kPackaged = songlib::kPackagedCatalogPath;
  const struct {
    songlib::CatalogPlaces places;
    std::set<std::string> existing;
    std::string expected;
  } cases[] = {
      {{"/tmp/a.db", "/env.db", L("/opt/sentrel"), false}, {L("/opt/sentrel/songlib.db")}, "/tmp/a.db"},
      {{"", "/env.db", L("/opt/sentrel"), false}, {L("/opt/sentrel/songlib.db"), kPackaged}, "/env.db"},
      {{"", "", L("/opt/sentrel"), false}, {L("/opt/sentrel/songlib.db"), kPackaged}, L("/opt/sentrel/songlib.db")},
      {{"", "", L("/opt/sentrel"), false}, {kPackaged}, kPackaged},
      {{"", "", L("/usr/bin"), true}, {L("/usr/bin/songlib.db"), kPackaged}, L("/usr/bin/songlib.db")},
      // No catalog yet: where the next one is made.
      {{"", "", L("/opt/sentrel"), false}, {}, L("/opt/sentrel/songlib.db")},
      {{"", "", L("/usr/bin"), true}, {}, kPackaged},
      {{"", "", "", false}, {}, kPackaged},
  };
  for (const auto& c : cases) {
    auto exists = [&c](const std::string& path) { return c.existing.count(path) > 0; };
    EXPECT_EQ(c.expected, songlib::chooseCatalogPath(c.places, exists))
        << c.places.dbOption << "|" << c.places.environment << "|" << c.places.programDir;
  }
}

}  // namespace
