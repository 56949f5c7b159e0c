#include "songlib/catalog_location.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ChooseCatalogPath, OptionThenEnvironmentThenBesideThenPackaged) {
  const std::string kPackaged = songlib::kPackagedCatalogPath;
  const struct {
    songlib::CatalogPlaces places;
    std::set<std::string> existing;
    std::string expected;
  } cases[] = {
      {{"/tmp/a.db", "/env.db", "/opt/sentrel", false}, {"/opt/sentrel/songlib.db"}, "/tmp/a.db"},
      {{"", "/env.db", "/opt/sentrel", false}, {"/opt/sentrel/songlib.db", kPackaged}, "/env.db"},
      {{"", "", "/opt/sentrel", false}, {"/opt/sentrel/songlib.db", kPackaged}, "/opt/sentrel/songlib.db"},
      {{"", "", "/opt/sentrel", false}, {kPackaged}, kPackaged},
      {{"", "", "/usr/bin", true}, {"/usr/bin/songlib.db", kPackaged}, "/usr/bin/songlib.db"},
      // No catalog yet: where the next one is made.
      {{"", "", "/opt/sentrel", false}, {}, "/opt/sentrel/songlib.db"},
      {{"", "", "/usr/bin", true}, {}, kPackaged},
      {{"", "", "", false}, {}, kPackaged},
  };
  for (const auto& c : cases) {
    auto exists = [&c](const std::string& path) { return c.existing.count(path) > 0; };
    EXPECT_EQ(c.expected, songlib::chooseCatalogPath(c.places, exists))
        << c.places.dbOption << "|" << c.places.environment << "|" << c.places.programDir;
  }
}

}  // namespace
