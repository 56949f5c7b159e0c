/*
 * Checks the Catalog class on real database files, each test in a temporary folder of its own. The
 * tests cover the text helpers, opening (including missing, foreign and damaged files), roots,
 * saving songs and their analysis, the mix size setting, and reading beside an open write
 * transaction. Most follow one path: open a catalog, add a root, save songs, then read the state
 * back through loadWalk, stats or songStamps.
 */
#include "songlib/catalog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "songlib/errors.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;

// Opens for writing and makes the file if there is none. On failure it marks the test as failed
// and hands back whatever Catalog::open left in the pointer, so a caller that needs the catalog
// should test it for null.
std::unique_ptr<Catalog> openCatalog(const std::string& path) {
  std::unique_ptr<Catalog> catalog;
  Status status = Catalog::open(path, true, &catalog);
  EXPECT_TRUE(status.ok) << status.description;
  return catalog;
}

// Builds an unsaved record; its id is set by saveSong. The entry path assumes the prefix
// \\PC\music, so the root should be added with that prefix. The fixed stamp lets a test make a
// file look changed by altering one number.
SongRecord song(std::int64_t rootId, const std::string& rel, const std::string& artist, const std::string& genre) {
  SongRecord record;
  record.rootId = rootId;
  record.relPath = rel;
  record.entryPath = entryPathOf("\\\\PC\\music", rel);
  record.stamp = {100, 200};
  record.tags.artist = artist;
  record.tags.genre = genre;
  return record;
}

TEST(SonglibCatalog, TextHelpers) {
  EXPECT_EQ("\\\\PC\\music\\Rock\\Song.mp3", entryPathOf("\\\\PC\\music", "Rock/Song.mp3"));
  EXPECT_EQ("the band", tagKey("  The BAND \t"));
  // Tags of nothing but blanks count as empty, so a space and a tab do not make a song mixable.
  struct Case {
    std::string artist, genre;
    bool mixable;
  } cases[] = {{"A", "", true}, {"", "Rock", true}, {"", "", false}, {"  ", "\t", false}};
  for (const auto& c : cases) {
    SongTags tags;
    tags.artist = c.artist;
    tags.genre = c.genre;
    EXPECT_EQ(c.mixable, isMixableByTags(tags)) << c.artist << "/" << c.genre;
  }
}

TEST(SonglibCatalog, OpensOnlyAnExistingCatalogWhenAskedTo) {
  TempDir dir;
  std::unique_ptr<Catalog> catalog;
  Status status = Catalog::open(dir.file("songlib.db"), false, &catalog);
  EXPECT_FALSE(status.ok);
  EXPECT_NE(std::string::npos, status.description.find("songlib.db"));
  // The returned catalog is a temporary that closes at the end of this statement; it leaves the
  // file behind for the next line, which may not create one.
  EXPECT_TRUE(openCatalog(dir.file("songlib.db")) != nullptr);
  EXPECT_TRUE(Catalog::open(dir.file("songlib.db"), false, &catalog).ok);
}

// A catalog that cannot be opened says which file, what is wrong and what to do.
TEST(SonglibCatalog, ACatalogThatCannotBeOpenedIsExplained) {
  TempDir dir;
  std::string good = dir.file("good.db");
  ASSERT_TRUE(openCatalog(good) != nullptr);
  std::string content;
  ASSERT_TRUE(platform::systemFileSystem().readFile(good, &content));
  // The first 3000 bytes keep SQLite's header at the start of the file, so this is recognised as a
  // catalog that is damaged, unlike text.db, which is no database at all.
  std::string damaged = dir.write("damaged.db", content.substr(0, 3000));
  std::string text = dir.write("text.db", "not a catalog\n");
  std::string folder = dir.file("folder.db");
  std::filesystem::create_directory(folder);
  // Cut short to nothing (a full disk): never taken for a new, empty catalog.
  std::string empty = dir.write("empty.db", "");
  struct Case {
    std::string path;
    bool create;
    std::string start, action;
  } cases[] = {
      {dir.file("none.db"), false, "there is no catalog at " + dir.file("none.db") + " (", "): make it with songlib root add"},
      {dir.file("no folder/x.db"), true, "unable to make the catalog " + dir.file("no folder/x.db") + " (",
       "): check that its folder exists"},
      {folder, false, folder + " is a folder, not a catalog (", "): name the catalog's file with --db"},
      {text, false, text + " is not a songlib catalog (file is not a database): ", "make a new one with songlib root add"},
      {damaged, false, "the catalog " + damaged + " is damaged (", "put back a copy of it"},
      {empty, false, "the catalog " + empty + " is damaged (the file is empty): ", "put back a copy of it"},
      {empty, true, "the catalog " + empty + " is damaged (the file is empty): ", "put back a copy of it"},
  };
  for (const Case& c : cases) {
    for (bool toRead : {false, true}) {
      // openToRead has no way to create a file, so the cases that create are run through open
      // alone.
      if (toRead && c.create) continue;
      std::unique_ptr<Catalog> catalog;
      Status status = toRead ? Catalog::openToRead(c.path, &catalog) : Catalog::open(c.path, c.create, &catalog);
      EXPECT_FALSE(status.ok);
      EXPECT_EQ(0u, status.description.find(c.start)) << status.description;
      EXPECT_NE(std::string::npos, status.description.find(c.action)) << status.description;
      // The description must stay on one line, as it is printed as part of a single error line.
      EXPECT_EQ(std::string::npos, status.description.find('\n')) << status.description;
    }
  }
  // Still zero bytes, which proves that no attempt, not even those allowed to create, wrote a new
  // database into the empty file.
  EXPECT_EQ(0u, std::filesystem::file_size(empty));
}

// An index that no longer matches its table (a flipped bit in its page) passes
// SQLite's own opening and the check of the pages; writing into it would add
// songs beside entries that name none. A writer is refused and the file stays as
// it was; a reader, and the generator's few writes, still open it.
TEST(SonglibCatalog, ADamagedCatalogIsNotWrittenInto) {
  TempDir dir;
  std::string path = dir.file("songlib.db");
  std::int64_t rootPage = 0, pageSize = 0;
  {
    // The inner block closes the catalog before the file is read as plain bytes, so its content is
    // complete and no connection is open while the test alters it.
    auto catalog = openCatalog(path);
    std::int64_t root = 0;
    ASSERT_TRUE(catalog->addRoot(dir.file("music"), "\\\\PC\\music", &root).ok);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
      SongRecord record = song(root, name, "A", "Rock");
      ASSERT_TRUE(catalog->saveSong(&record).ok);
    }
    Status status;
    Statement query;
    // Asks SQLite where the index on the artist key begins; together with the page size this gives
    // the place in the file to damage.
    ASSERT_TRUE(catalog->database().prepare("SELECT rootpage FROM sqlite_master WHERE name = 'songs_artist_key'",
                                            &query).ok);
    ASSERT_TRUE(query.step(&status));
    rootPage = query.integer(0);
    Statement size;
    ASSERT_TRUE(catalog->database().prepare("PRAGMA page_size", &size).ok);
    ASSERT_TRUE(size.step(&status));
    pageSize = size.integer(0);
  }
  std::string bytes;
  ASSERT_TRUE(platform::systemFileSystem().readFile(path, &bytes));
  // SQLite numbers pages from 1, so page N ends just before byte N * pageSize. With root page 5
  // and pages of 4096 bytes, the file must hold at least 20480 bytes and the byte flipped next is
  // number 20479.
  ASSERT_GE(bytes.size(), static_cast<std::size_t>(rootPage * pageSize));
  bytes[static_cast<std::size_t>(rootPage * pageSize - 1)] ^= 1;  // the last key of the index's one page
  ASSERT_TRUE(platform::systemFileSystem().writeFile(path, bytes));

  std::unique_ptr<Catalog> catalog;
  Status refused = Catalog::open(path, false, &catalog);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(0u, refused.description.find("the catalog " + path + " is damaged (")) << refused.description;
  EXPECT_NE(std::string::npos, refused.description.find("put back a copy of it")) << refused.description;
  std::string after;
  ASSERT_TRUE(platform::systemFileSystem().readFile(path, &after));
  // Comparing inside EXPECT_TRUE keeps the raw bytes of the database out of a failure message.
  EXPECT_TRUE(after == bytes);
  EXPECT_TRUE(Catalog::openToRead(path, &catalog).ok);
  catalog.reset();
  // The few small writes of a generator skip the check with kNone, so a damaged index does not
  // stop them from opening the catalog.
  EXPECT_TRUE(Catalog::open(path, false, &catalog, CatalogCheck::kNone).ok);
}

TEST(SonglibCatalog, KeepsRootsApartAndRemovesTheirSongs) {
  TempDir dir;
  auto catalog = openCatalog(dir.file("songlib.db"));
  std::int64_t id = 0;
  // Folder and prefix are given with a trailing separator; the checks below expect both stored
  // without it.
  ASSERT_TRUE(catalog->addRoot(dir.file("music") + "/", "\\\\PC\\music\\", &id).ok);
  struct Case {
    std::string folder, prefix;
  } refused[] = {
      {dir.file("music"), "\\\\PC\\other"},           // same folder
      {dir.file("music/rock"), "\\\\PC\\rock"},       // inside
      {dir.path(), "\\\\PC\\all"},                    // around
      {dir.file("more"), "\\\\pc\\MUSIC"},            // prefix taken
      {dir.file("more"), "/srv/more"},                // not UNC
  };
  for (const auto& c : refused) {
    std::int64_t ignored = 0;
    // Each refusal carries the same error number, and the single root found afterwards shows that
    // none of these attempts left a row.
    EXPECT_EQ(kErrorBadRoot, catalog->addRoot(c.folder, c.prefix, &ignored).number) << c.folder << " " << c.prefix;
  }
  std::vector<Root> roots;
  ASSERT_TRUE(catalog->roots(&roots).ok);
  ASSERT_EQ(1u, roots.size());
  EXPECT_EQ(dir.file("music"), roots[0].localPath);
  EXPECT_EQ("\\\\PC\\music", roots[0].uncPrefix);

  SongRecord record = song(id, "a.mp3", "A", "");
  ASSERT_TRUE(catalog->saveSong(&record).ok);
  bool removed = false;
  // The root is named by its prefix in other letter case, and its song must go with it.
  ASSERT_TRUE(catalog->removeRoot("\\\\pc\\music", &removed).ok);
  EXPECT_TRUE(removed);
  std::vector<WalkEntry> walk;
  ASSERT_TRUE(catalog->loadWalk(&walk).ok);
  EXPECT_TRUE(walk.empty());
  // Removing a root that is not there is no error: the status is ok and removed tells the
  // difference.
  ASSERT_TRUE(catalog->removeRoot("\\\\pc\\music", &removed).ok);
  EXPECT_FALSE(removed);
}

TEST(SonglibCatalog, SavesSongsWithStableIdsAndLoadsTheWalk) {
  TempDir dir;
  auto catalog = openCatalog(dir.file("songlib.db"));
  std::int64_t root = 0;
  ASSERT_TRUE(catalog->addRoot(dir.file("music"), "\\\\PC\\music", &root).ok);
  SongRecord a = song(root, "Rock/a.mp3", "A", "Rock");
  SongRecord b = song(root, "b.wav", "", "");
  ASSERT_TRUE(catalog->saveSong(&a).ok);
  ASSERT_TRUE(catalog->saveSong(&b).ok);
  std::int64_t firstId = a.id;
  for (const SongRecord* analysedSong : {&a, &b}) {
    bool stored = false;
    // The stamp passed along equals the one saved, so the result belongs to the file as the
    // catalog knows it and is stored.
    PendingAnalysis pending{analysedSong->id, "", analysedSong->stamp};
    ASSERT_TRUE(catalog->storeAnalysis(pending, analysis::AnalysisStatus::ok, {}, &stored).ok);
    ASSERT_TRUE(stored);
  }
  // A new size and emptied tags at the same path stand for a file that was edited. Saving it must
  // keep the id, drop the old analysis and end its being mixable.
  a.stamp.size = 555;
  a.tags.artist = "";
  a.tags.genre = "";
  ASSERT_TRUE(catalog->saveSong(&a).ok);
  EXPECT_EQ(firstId, a.id);

  std::vector<WalkEntry> walk;
  ASSERT_TRUE(catalog->loadWalk(&walk).ok);
  ASSERT_EQ(2u, walk.size());
  EXPECT_EQ("\\\\PC\\music\\Rock\\a.mp3", walk[0].entryPath);
  EXPECT_FALSE(walk[0].mixable);
  CatalogStats stats;
  ASSERT_TRUE(catalog->stats(&stats).ok);
  EXPECT_EQ(2, stats.songs);
  EXPECT_EQ(1, stats.analysed);  // the changed song lost its analysis
  std::map<std::string, SongRecord> stamps;
  ASSERT_TRUE(catalog->songStamps(root, &stamps).ok);
  EXPECT_EQ(555, stamps["Rock/a.mp3"].stamp.size);
}

TEST(SonglibCatalog, MixSizeFallsBackToTheDefault) {
  TempDir dir;
  auto catalog = openCatalog(dir.file("songlib.db"));
  struct Case {
    const char* value;
    // The unset case has to come first, because a value set by one case stays in the catalog for
    // the next. A number below the range and a text that is no number both fall back.
    int size;
  } cases[] = {{nullptr, kDefaultMixSize}, {"7", 7}, {"0", kDefaultMixSize}, {"x", kDefaultMixSize}};
  for (const auto& c : cases) {
    if (c.value) {
      ASSERT_TRUE(catalog->setSetting(kMixSizeKey, c.value).ok);
    }
    int size = 0;
    ASSERT_TRUE(catalog->mixSize(&size).ok);
    EXPECT_EQ(c.size, size) << (c.value ? c.value : "unset");
  }
}

TEST(SonglibCatalog, AReaderIsNotHeldUpByAWriter) {
  TempDir dir;
  auto writer = openCatalog(dir.file("songlib.db"));
  std::int64_t root = 0;
  ASSERT_TRUE(writer->addRoot(dir.file("music"), "\\\\PC\\music", &root).ok);
  SongRecord first = song(root, "first.mp3", "A", "");
  ASSERT_TRUE(writer->saveSong(&first).ok);
  // Holds the write open across the reader's opening and first query. The reader must see one
  // song, without waiting, until commit makes it two.
  Transaction transaction(writer->database());
  ASSERT_TRUE(transaction.status().ok);
  SongRecord second = song(root, "second.mp3", "B", "");
  ASSERT_TRUE(writer->saveSong(&second).ok);
  // Opened while the writer holds its transaction, as a generator during a scan.
  std::unique_ptr<Catalog> reader;
  ASSERT_TRUE(Catalog::open(dir.file("songlib.db"), false, &reader).ok);
  std::vector<WalkEntry> walk;
  ASSERT_TRUE(reader->loadWalk(&walk).ok);  // sees the state before the transaction
  EXPECT_EQ(1u, walk.size());
  ASSERT_TRUE(transaction.commit().ok);
  ASSERT_TRUE(reader->loadWalk(&walk).ok);
  EXPECT_EQ(2u, walk.size());
}

}  // namespace
}  // namespace songlib
