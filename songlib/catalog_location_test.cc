/*
 * Checks the order in which the places of the catalog are tried, and when a copy of the program is
 * told that it uses the packaged catalog. Both tests pass a lambda in place of the file check, so
 * no file is made or read. localPath wraps the program folders and the paths expected beside them,
 * while the packaged path stays as written.
 */
#include "songlib/catalog_location.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/local_path.h"

namespace {

TEST(ChooseCatalogPath, OptionThenEnvironmentThenBesideThenPackaged) {
  auto L = testing_support::localPath;
  const std::string kPackaged = "/var/lib/sentrel/songlib.db";
  // The existing set plays the disk. The last field is left out where false is expected.
  const struct {
    songlib::CatalogPlaces places;
    std::set<std::string> existing;
    std::string expected;
    bool copyUsesPackaged = false;
  } cases[] = {
      {{"/tmp/a.db", "/env.db", L("/opt/sentrel"), false}, {L("/opt/sentrel/songlib.db")}, "/tmp/a.db"},
      {{"", "/env.db", L("/opt/sentrel"), false}, {L("/opt/sentrel/songlib.db"), kPackaged}, "/env.db"},
      {{"", "", L("/opt/sentrel"), false}, {L("/opt/sentrel/songlib.db"), kPackaged}, L("/opt/sentrel/songlib.db")},
      // A copy without a catalog of its own reaches the service's, and is told so.
      {{"", "", L("/opt/sentrel"), false}, {kPackaged}, kPackaged, true},
      {{"", kPackaged, L("/opt/sentrel"), false}, {kPackaged}, kPackaged},
      {{"", "", L("/usr/bin"), true}, {L("/usr/bin/songlib.db"), kPackaged}, L("/usr/bin/songlib.db")},
      {{"", "", L("/usr/bin"), true}, {kPackaged}, kPackaged},
      // No catalog yet: where the next one is made.
      {{"", "", L("/opt/sentrel"), false}, {}, L("/opt/sentrel/songlib.db")},
      {{"", "", L("/usr/bin"), true}, {}, kPackaged},
      {{"", "", "", false}, {}, kPackaged, true},
  };
  for (const auto& c : cases) {
    auto exists = [&c](const std::string& path) { return c.existing.count(path) > 0; };
    songlib::CatalogPlaces places = c.places;
    // The cases leave packagedCatalog to its default, which depends on the build. Setting it on a
    // copy gives the same expectations on each system.
    places.packagedCatalog = kPackaged;
    std::string chosen = songlib::chooseCatalogPath(places, exists);
    EXPECT_EQ(c.expected, chosen) << places.dbOption << "|" << places.environment << "|" << places.programDir;
    EXPECT_EQ(c.copyUsesPackaged, songlib::copyUsesPackagedCatalog(places, chosen)) << places.programDir;
  }
}

// Windows has no packaged place: a catalog at the same path (under Wine, the
// host's) is never taken.
TEST(ChooseCatalogPath, WithoutAPackagedPlaceTheCatalogIsBesideTheProgram) {
  auto L = testing_support::localPath;
  auto anything = [](const std::string&) { return true; };
  auto nothing = [](const std::string&) { return false; };
  // The last, empty field means that there is no packaged place.
  songlib::CatalogPlaces places{"", "", L("/opt/sentrel"), false, ""};
  EXPECT_EQ(L("/opt/sentrel/songlib.db"), songlib::chooseCatalogPath(places, anything));
  // The answer stays the same when no file exists, since there is nowhere else to go.
  EXPECT_EQ(L("/opt/sentrel/songlib.db"), songlib::chooseCatalogPath(places, nothing));
  // Without a folder only the bare file name is left, relative to the current folder.
  places.programDir.clear();
  EXPECT_EQ("songlib.db", songlib::chooseCatalogPath(places, nothing));
}

}  // namespace
