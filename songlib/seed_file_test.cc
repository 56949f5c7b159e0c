/*
 * Runs seedFilesOf() over a table of match names, all against the same three roots, and compares
 * the whole list it returns, order included.
 */
#include "songlib/seed_file.h"

#include <gtest/gtest.h>

#include "songlib/utf8_path.h"

namespace songlib {
namespace {

// The first root has no folder below its share, so it takes any plain name whole. The second takes
// a name only when it begins with Rock in either case, and drops that part.
TEST(SeedFiles, TheMatchNameBelowEachRootsShare) {
  const std::vector<Root> roots = {
      {1, "/srv/music", "\\\\PC\\music"},
      {2, "/srv/rock", "\\\\PC\\share\\Rock"},
      {3, "/srv/server", "\\\\PC"},  // names no share
  };
  struct Case {
    const char* matchName;
    std::vector<std::string> files;
  } cases[] = {
      {"Rock\\Song.mp3", {utf8Join("/srv/music", "Rock/Song.mp3"), utf8Join("/srv/rock", "Song.mp3")}},
      {"ROCK\\Live\\Song.mp3", {utf8Join("/srv/music", "ROCK/Live/Song.mp3"), utf8Join("/srv/rock", "Live/Song.mp3")}},
      {"Song.mp3", {utf8Join("/srv/music", "Song.mp3")}},
      {"Rock", {utf8Join("/srv/music", "Rock")}},
      // Nothing that could lead out of a root, and nothing no player could send.
      {"", {}},
      {"..\\etc\\passwd", {}},
      {"Rock\\..\\..\\secret.mp3", {}},
      {"Rock\\.\\Song.mp3", {}},
      {"Rock\\\\Song.mp3", {}},
      {"Rock\\", {}},
      {"C:\\Song.mp3", {}},
      {"Rock/../../Song.mp3", {}},
      {"Rock\\So\nng.mp3", {}},
  };
  // The match name is printed on a mismatch, since it is what tells the cases apart.
  for (const Case& c : cases) EXPECT_EQ(c.files, seedFilesOf(roots, c.matchName)) << c.matchName;
}

}  // namespace
}  // namespace songlib
