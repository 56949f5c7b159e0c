/*
 * Drives whole songlib command lines inside the test process, against a temporary catalog and
 * generated music, and checks exit codes, text and JSON. The tests that need songs build their
 * library with the commands themselves: root add, then scan, then analyse where sound matters.
 * Commands share nothing in memory but the two output streams; what one leaves for the next lies
 * in the catalog file, so the order of the calls in a test is part of what it checks. The streams
 * are emptied before each run, so an expectation sees the latest command's output and must come
 * before the next run.
 */
#include "songlib/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "songlib/catalog.h"
#include "testing/fake_clock.h"
#include "testing/test_music.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;
using testing_support::makeMusicFile;

// GoogleTest makes a new fixture object for each test, so each starts with its own folder, without
// songs or settings from another test.
class SonglibCliTest : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    // The fourth value is defaultIsServiceCatalog, set again from serviceCatalog_ just below. The
    // members after it keep their defaults: no progress bar, no clock and no stop event, so err_
    // holds messages alone.
    CliEnvironment env{out_, err_, dir_.file("songlib.db"), false};
    env.defaultIsServiceCatalog = serviceCatalog_;
    return runSonglibCommand(args, env);
  }
  // The printed playlist without its comment lines (why each entry was chosen).
  std::string playlist() const {
    std::istringstream lines(out_.str());
    std::string line, kept;
    while (std::getline(lines, line)) {
      // The blank in "# " matters: "#M3U" has none after the hash and is kept. getline takes the
      // line end off, so it is put back here.
      if (line.compare(0, 2, "# ") != 0) kept += line + "\n";
    }
    return kept;
  }
  // Without rel this is the music folder itself, as root add takes it; with rel it is the path on
  // disk of a file below it.
  std::string music(const std::string& rel = "") const {
    return rel.empty() ? dir_.file("music") : dir_.file("music/" + rel);
  }

  TempDir dir_;
  std::ostringstream out_;
  std::ostringstream err_;
  // Read at every run(), so a test sets it before the first command it is meant for.
  bool serviceCatalog_ = false;
};

// A copy of songlib that reaches the service's catalog says so when it changes it,
// and only then.
TEST_F(SonglibCliTest, ACopyChangingTheServicesCatalogSaysSo) {
  serviceCatalog_ = true;
  // The tags are given as artist, genre, album, title and year; later tests leave some of them
  // empty or out.
  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"Artist", "Rock", "Album", "Song", 2000}));
  // The C++ literal stands for \\PC\music, the prefix that printed paths get in place of the
  // folder's own path.
  ASSERT_EQ(0, run({"root", "add", music(), "\\\\PC\\music"})) << err_.str();
  // The notice goes to err while the command still succeeds, so out stays fit for other programs
  // to read.
  EXPECT_NE(err_.str().find("this changes the service's catalog " + dir_.file("songlib.db")), std::string::npos)
      << err_.str();
  // stats only reads the catalog, so err must stay wholly empty, not just free of the notice.
  ASSERT_EQ(0, run({"stats"}));
  EXPECT_EQ("", err_.str());
  // scan does change the catalog, and it is the same file, but here --db names it. The notice
  // depends on the catalog being reached by default, not on its path.
  ASSERT_EQ(0, run({"--db", dir_.file("songlib.db"), "scan"}));
  EXPECT_EQ(err_.str().find("service's catalog"), std::string::npos) << err_.str();
}

TEST_F(SonglibCliTest, BuildsALibraryAndPrintsAMix) {
  ASSERT_TRUE(makeMusicFile(music("Rock/Song.mp3"), {"The Band", "Rock", "First", "Song", 1999}));
  ASSERT_TRUE(makeMusicFile(music("Rock/Other.mp3"), {"Another Band", "Rock", "", "Other", 2000}));
  ASSERT_TRUE(makeMusicFile(music("Jazz/Blue.flac"), {"Trio", "Jazz", "", "Blue", 1960}));
  ASSERT_TRUE(makeMusicFile(music("silence.wav"), {}));

  // No root has been added yet, so stats fails with 1 and its message names the command to begin
  // with.
  EXPECT_EQ(1, run({"stats"}));
  EXPECT_NE(std::string::npos, err_.str().find("songlib root add"));
  ASSERT_EQ(0, run({"root", "add", music(), "\\\\PC\\music"})) << err_.str();
  ASSERT_EQ(0, run({"root", "list"}));
  // Adding a root reads no music: the count stays 0 until the scan.
  EXPECT_EQ(music() + "  \\\\PC\\music  (0 songs)\n", out_.str());
  ASSERT_EQ(0, run({"scan"})) << err_.str();
  EXPECT_EQ("Scanned 4 files: 4 added, 0 updated, 0 unchanged, 0 removed, 0 skipped.\n", out_.str());
  ASSERT_EQ(0, run({"stats"}));
  EXPECT_NE(std::string::npos, out_.str().find("Songs:     4 (3 mixable)")) << out_.str();
  ASSERT_EQ(0, run({"stats", "--json"}));
  nlohmann::json stats = nlohmann::json::parse(out_.str());
  EXPECT_EQ(4, stats["songs"]);
  EXPECT_EQ(3, stats["mixable"]);
  // Pending counts songs not yet analysed, whether mixable or not: the untagged silence.wav is
  // among the 4 here, though not among the 3 mixable.
  EXPECT_EQ(4, stats["pending"]);
  EXPECT_EQ(0, stats["failed"]["too_short"]);
  // In the raw string the backslashes reach the JSON parser, which halves them; in the ordinary
  // literals the C++ compiler does. Both end as \\PC\music.
  EXPECT_EQ(nlohmann::json::parse(R"([{"prefix": "\\\\PC\\music", "songs": 4}])"), stats["roots"]);
  ASSERT_EQ(0, run({"root", "list", "-j"}));
  // json::array makes the outer braces an array holding one object; the inner pairs, each led by a
  // string, become that object's members.
  EXPECT_EQ(nlohmann::json::array({{{"folder", music()}, {"prefix", "\\\\PC\\music"}, {"songs", 4}}}),
            nlohmann::json::parse(out_.str()));

  // The song is named by the end of its path, with either slash and in any case. Other.mp3 comes
  // before Blue.flac because it shares the seed's genre.
  ASSERT_EQ(0, run({"mix", "rock/song.mp3"})) << err_.str();
  EXPECT_EQ("#M3U\n\\\\PC\\music\\Rock\\Song.mp3\n\\\\PC\\music\\Rock\\Other.mp3\n\\\\PC\\music\\Jazz\\Blue.flac\n",
            playlist());
  EXPECT_NE(std::string::npos, out_.str().find("# 1. the song the mix is made around\n\\\\PC\\music\\Rock\\Song.mp3\n"));
  EXPECT_NE(std::string::npos, out_.str().find("#M3U\n# artists at most once in any 3 songs, albums at most once in any 4 "
                                               "songs\n# the mix has 3 of the 20 songs asked for: the library has only 3 "
                                               "songs to mix by their tags\n"))
      << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find("# 2. chosen by its tags; same genre as the seed\n\\\\PC\\music\\Rock\\Other.mp3\n"))
      << out_.str();
  // A song can also be named by its full path on disk, not only by the end of its printed path.
  ASSERT_EQ(0, run({"mix", music("Jazz/Blue.flac")})) << err_.str();
  EXPECT_EQ(0u, playlist().find("#M3U\n\\\\PC\\music\\Jazz\\Blue.flac\n"));
  // The setting is kept in the catalog and so holds for the next command. The size counts the
  // seed: 2 means the seed and one more song.
  ASSERT_EQ(0, run({"set", "mix.size", "2"}));
  ASSERT_EQ(0, run({"mix", "Song.mp3"}));
  EXPECT_EQ("#M3U\n\\\\PC\\music\\Rock\\Song.mp3\n\\\\PC\\music\\Rock\\Other.mp3\n", playlist());
  // A song that is in the library but has neither tags nor an analysis gives another message than
  // one that is not there; both exit with 1.
  EXPECT_EQ(1, run({"mix", "silence.wav"}));
  EXPECT_NE(std::string::npos, err_.str().find("not mixable"));
  EXPECT_EQ(1, run({"mix", "nothing.mp3"}));
  EXPECT_NE(std::string::npos, err_.str().find("not found"));

  // The root is named by its prefix here, not by its folder, and its songs leave the catalog with
  // it.
  ASSERT_EQ(0, run({"root", "remove", "\\\\PC\\music"}));
  ASSERT_EQ(0, run({"stats"}));
  EXPECT_NE(std::string::npos, out_.str().find("Songs:     0"));
}

// A clock that moves on 60 ms each time it is read.
class SteppingClock : public testing_support::FakeClock {
 public:
  // Moves on before it answers, so two readings in a row always differ by 60 ms, whatever real
  // time has passed.
  std::uint32_t ticks() override {
    advance(60);
    return FakeClock::ticks();
  }
};

// The progress line is drawn at the start, then at most every 100 ms, and at
// the end: a terminal takes longer to draw it than the scan to read a file.
TEST_F(SonglibCliTest, TheScansProgressLineIsRedrawnAtMostEveryTenthOfASecond) {
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) ASSERT_TRUE(makeMusicFile(music(name), {"A", "Rock", "", "", 0}));
  ASSERT_EQ(0, run({"root", "add", music(), "\\\\PC\\music"})) << err_.str();
  SteppingClock clock;
  // The environment is built by hand below, because run() sets neither a clock nor the progress
  // bar; so the stream has to be emptied by hand too.
  err_.str("");
  CliEnvironment env{out_, err_, dir_.file("songlib.db"), false};
  env.progressBar = true;
  env.clock = &clock;
  ASSERT_EQ(0, runSonglibCommand({"scan", "--jobs", "1"}, env)) << err_.str();
  // Asked at 0, 1, 2 and 3 of 3 files, 60 ms apart.
  std::vector<std::string> drawn;
  std::istringstream lines(err_.str());
  // Each drawing starts over with a carriage return, not a new line, so that is what splits them.
  // From "...] 2/3" the substring starts two past the bracket and takes "2/3".
  for (std::string line; std::getline(lines, line, '\r');) {
    if (!line.empty()) drawn.push_back(line.substr(line.find(']') + 2, 3));
  }
  // After the drawing at 0/3, 1/3 comes 60 ms later and is left out; 2/3 comes after 120 ms and is
  // drawn. 3/3 is again only 60 ms later, but the end is drawn whatever the time.
  EXPECT_EQ((std::vector<std::string>{"0/3", "2/3", "3/3"}), drawn) << err_.str();
}

TEST_F(SonglibCliTest, AnalysesTheLibraryAndMixesBySound) {
  // The 11 seconds lie just above the 10 that an analysis needs; short.wav with 3 lies below.
  // a.flac and c.wav are nearly the same tone with the same tremolo, b.mp3 is noise, so it is
  // clear which two lie close.
  ASSERT_TRUE(makeMusicFile(music("a.flac"), {"Pads", "Ambient", "", "Calm"}, 11, "sine 220 tremolo 0.5 40"));
  ASSERT_TRUE(makeMusicFile(music("b.mp3"), {"Noise", "Noise", "", "Loud"}, 11, "pinknoise tremolo 8 90"));
  ASSERT_TRUE(makeMusicFile(music("c.wav"), {}, 11, "sine 230 tremolo 0.5 40"));
  ASSERT_TRUE(makeMusicFile(music("short.wav"), {}, 3));
  ASSERT_EQ(0, run({"root", "add", music(), "\\\\PC\\music"}));
  ASSERT_EQ(0, run({"scan"}));
  ASSERT_EQ(0, run({"stats"}));
  // Before the analysis only tags make a song mixable, and only a.flac and b.mp3 have them.
  EXPECT_NE(std::string::npos, out_.str().find("Songs:     4 (2 mixable)")) << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find("Analysed:  0 (failed 0: 0 cannot decode, 0 silent, 0 too short; "
                                               "pending 4)")) << out_.str();

  ASSERT_EQ(0, run({"analyse", "--jobs", "2"})) << err_.str();
  // The first 4 counts the songs tried, failed ones included: 3 analysed and 1 failed. A song that
  // fails does not fail the command, which still returns 0.
  EXPECT_EQ("Analysed 4 of 4 songs to analyse on 2 workers: 3 analysed, 1 failed; 0 were analysed before.\n",
            out_.str());
  EXPECT_NE(std::string::npos, err_.str().find("failed: " + music("short.wav") + ": shorter than 10 s")) << err_.str();
  // The failure of short.wav is remembered, so a second run finds nothing to do and does not try
  // it again.
  ASSERT_EQ(0, run({"analyse"}));
  EXPECT_NE(std::string::npos, out_.str().find("Analysed 0 of 0 songs")) << out_.str();
  ASSERT_EQ(0, run({"stats"}));
  EXPECT_NE(std::string::npos, out_.str().find("Songs:     4 (3 mixable)")) << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find("Analysed:  3 (failed 1: 0 cannot decode, 0 silent, 1 too short; "
                                               "pending 0)")) << out_.str();

  // The untagged c.wav sounds like a.flac: mixable now, and a.flac comes next.
  ASSERT_EQ(0, run({"mix", "c.wav"})) << err_.str();
  EXPECT_EQ(0u, playlist().find("#M3U\n\\\\PC\\music\\c.wav\n\\\\PC\\music\\a.flac\n")) << out_.str();
  // Its reason in words: two steady tones have no beat, so no tempo is said.
  const std::string mixed = out_.str();
  const std::size_t second = mixed.find("# 2. close in sound to the seed");
  ASSERT_NE(std::string::npos, second) << mixed;
  // Only the second entry's reason line is cut out, up to its line end, so a tempo said of another
  // song would not matter.
  EXPECT_EQ(std::string::npos, mixed.substr(second, mixed.find('\n', second) - second).find("BPM")) << mixed;
  ASSERT_EQ(0, run({"show", "c.wav"}));
  EXPECT_NE(std::string::npos, out_.str().find("\nsound\tno steady beat, ")) << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find(" LUFS\n")) << out_.str();

  // Only a recorded mix counts as played.
  std::unique_ptr<Catalog> catalog;
  std::vector<std::int32_t> history;
  // Opens the very file the commands use, so the test reads the history they stored.
  ASSERT_TRUE(Catalog::open(dir_.file("songlib.db"), false, &catalog).ok);
  ASSERT_TRUE(catalog->mixHistory(&history).ok);
  EXPECT_TRUE(history.empty());
  ASSERT_EQ(0, run({"mix", "--record", "c.wav"}));
  ASSERT_TRUE(catalog->mixHistory(&history).ok);
  // The recorded mix holds all three mixable songs, the seed c.wav among them.
  EXPECT_EQ(3u, history.size());
  // Every mixable song is now in the history, yet the mix still takes them: a recent song is held
  // back, not shut out.
  ASSERT_EQ(0, run({"mix", "c.wav"}));
  EXPECT_NE(std::string::npos, out_.str().find("; in a recent mix")) << out_.str();

  ASSERT_EQ(0, run({"set", "mix.minutes", "60"}));
  EXPECT_EQ("mix.minutes = 60\n", out_.str());
  // 0 lies below the range of --jobs, which makes it wrong usage (2), not a failed run (1).
  EXPECT_EQ(2, run({"analyse", "--jobs", "0"}));
  EXPECT_NE(std::string::npos, err_.str().find("--jobs must be a number")) << err_.str();
}

TEST_F(SonglibCliTest, ListsSearchesAndShowsSongs) {
  ASSERT_TRUE(makeMusicFile(music("Rock/Song.mp3"), {"The Band", "Rock", "First", "Song", 1999}, 11));
  // Made without a length, this file is listed with 0:00, so the analysis finds it too short in
  // spite of its tags.
  ASSERT_TRUE(makeMusicFile(music("Pop/Song.mp3"), {"Pop Star", "Pop", "", "Song", 2005}));
  ASSERT_TRUE(makeMusicFile(music("short.wav"), {}, 3));
  ASSERT_EQ(0, run({"root", "add", music(), "\\\\PC\\music"}));
  ASSERT_EQ(0, run({"scan"}));
  ASSERT_EQ(0, run({"list", "ROCK/", "--json"}));
  nlohmann::json songs = nlohmann::json::parse(out_.str());
  ASSERT_EQ(1u, songs.size());
  const char* kFields[] = {"path", "file", "title", "artist", "album", "genre", "year", "track", "duration_ms",
                           "analysis", "mixable", "mixable_by"};
  for (const char* name : kFields) EXPECT_TRUE(songs[0].contains(name)) << name;
  EXPECT_EQ("\\\\PC\\music\\Rock\\Song.mp3", songs[0]["path"]);
  EXPECT_EQ(music("Rock/Song.mp3"), songs[0]["file"]);
  EXPECT_EQ(1999, songs[0]["year"]);
  // Tags are the basis as long as the song has no analysis; after analyse, show gives "sound" for
  // the same song.
  EXPECT_EQ("tags", songs[0]["mixable_by"]);
  ASSERT_EQ(0, run({"-j", "list", "rock/"}));  // -j: --json with the commands that print JSON
  EXPECT_EQ(songs, nlohmann::json::parse(out_.str()));
  // With analyse the same -j takes a number, the count of workers.
  ASSERT_EQ(0, run({"analyse", "-j", "1"})) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find(" of 3 songs to analyse on 1 worker: ")) << out_.str();

  // The tagged Pop\Song.mp3 is too short: its failed analysis keeps it out of
  // every mix, and list, show and stats say so as mix does.
  ASSERT_EQ(0, run({"list"}));
  // The columns are path, artist, title, album, genre, year, length, analysis and mixable. Missing
  // tags leave their columns empty, so the untagged short.wav has six tabs before its length, and
  // its missing year is not printed as 0.
  EXPECT_EQ("\\\\PC\\music\\Pop\\Song.mp3\tPop Star\tSong\t\tPop\t2005\t0:00\ttoo short\tno\n"
            "\\\\PC\\music\\Rock\\Song.mp3\tThe Band\tSong\tFirst\tRock\t1999\t0:11\tanalysed\tyes\n"
            "\\\\PC\\music\\short.wav\t\t\t\t\t\t0:03\ttoo short\tno\n",
            out_.str());
  ASSERT_EQ(0, run({"stats"}));
  EXPECT_NE(std::string::npos, out_.str().find("Songs:     3 (1 mixable)")) << out_.str();
  EXPECT_EQ(1, run({"mix", "Pop/Song.mp3"}));
  // The message gives the song with backslashes although it was asked for with a slash.
  EXPECT_EQ("songlib: Pop\\Song.mp3: not mixable\n", err_.str());
  ASSERT_EQ(0, run({"mix", "Rock/Song.mp3"})) << err_.str();
  // One row for each outcome: mixable by sound, tagged but too short, and untagged and too short.
  // The two failures must read alike, with or without tags.
  const struct {
    const char* song;
    const char* mixable;  // show's line
    const char* whyNot;   // show --json's why_not_mixable; null: mixable
  } shown[] = {
      {"Rock/Song.mp3", "yes, by its sound", nullptr},
      {"Pop/Song.mp3", "no: it is shorter than 10 s", "it is shorter than 10 s"},
      {"short.wav", "no: it is shorter than 10 s", "it is shorter than 10 s"},
  };
  for (const auto& c : shown) {
    ASSERT_EQ(0, run({"show", c.song}));
    EXPECT_NE(std::string::npos, out_.str().find(std::string("mixable\t") + c.mixable + "\n")) << out_.str();
    ASSERT_EQ(0, run({"show", "--json", c.song}));
    nlohmann::json song = nlohmann::json::parse(out_.str());
    EXPECT_EQ(c.whyNot == nullptr, song["mixable"]) << c.song;
    // A default json is null. Reading a key that is absent from a non-const json object also gives
    // null, so this does not tell a missing key from one set to null.
    EXPECT_EQ(c.whyNot ? nlohmann::json(c.whyNot) : nlohmann::json(), song["why_not_mixable"]) << c.song;
    EXPECT_EQ(c.whyNot ? nlohmann::json() : nlohmann::json("sound"), song["mixable_by"]) << c.song;
  }

  // A song must match every word, in any case: "band" is in the artist, "ROCK" in the genre and
  // the path. The Pop song has neither.
  ASSERT_EQ(0, run({"search", "band", "ROCK"}));
  EXPECT_EQ(0u, out_.str().find("\\\\PC\\music\\Rock\\Song.mp3\t")) << out_.str();
  std::string found = out_.str();
  EXPECT_EQ(1, std::count(found.begin(), found.end(), '\n'));
  ASSERT_EQ(0, run({"search", "--json", "jazz"}));
  // Finding nothing is no failure: the exit code is 0 and the output is still valid JSON.
  EXPECT_EQ("[]\n", out_.str());
  // "MUSIC" matches all three songs through the prefix in their paths; the range of years then
  // leaves out short.wav, which has no year.
  ASSERT_EQ(0, run({"list", "-f", "$artist - $title ($year, $mixable)", "year:1990..2010", "MUSIC"}));
  EXPECT_EQ("Pop Star - Song (2005, no)\nThe Band - Song (1999, yes)\n", out_.str());
  // The braces end the field's name before the colon. mixable:no leaves Pop's song and short.wav,
  // and "pop" keeps the first.
  ASSERT_EQ(0, run({"search", "--format=${title}: $analysis", "mixable:no", "pop"}));
  EXPECT_EQ("Song: too short\n", out_.str());
  ASSERT_EQ(0, run({"show", "--json", music("short.wav")}));
  EXPECT_EQ(music("short.wav"), nlohmann::json::parse(out_.str())["file"]);
  // Two songs end with Song.mp3: the first in the library (scanned first) is the
  // generator's.
  ASSERT_EQ(0, run({"show", "song.mp3"}));
  EXPECT_EQ(0u, out_.str().find("path\t\\\\PC\\music\\Pop\\Song.mp3\n")) << out_.str();
  // An ambiguous name still succeeds with the first match; the note goes to err, so out holds that
  // song alone.
  EXPECT_NE(std::string::npos, err_.str().find("1 more song ends with song.mp3")) << err_.str();
  // The whole of the given ending has to match: two files are named Song.mp3, but neither lies in
  // a Jazz folder.
  EXPECT_EQ(1, run({"show", "Jazz/Song.mp3"}));
  EXPECT_EQ("songlib: Jazz\\Song.mp3: not found\n", err_.str());
}

TEST_F(SonglibCliTest, AnswersHelpAndWrongUsage) {
  // Each row gives a command line, its exit code and a piece of the text it must print. Several
  // rows differ only in a detail: after "--" the value -5 reaches the range check, without it -5
  // is taken for an option. Both return 2, so the text tells them apart.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* expected;  // in out (code 0) or err
  } cases[] = {
      {{}, 2, "Usage: songlib"},
      {{"--help"}, 0, "songlib root add FOLDER PREFIX"},
      {{"help", "scan"}, 0, "Usage: songlib [--db FILE] scan"},
      {{"mix", "--help"}, 0, "Usage: songlib [--db FILE] mix [--record] PATH-OR-SUFFIX"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"root", "add", "/srv/music"}, 2, "Usage: songlib [--db FILE] root add"},
      {{"set", "colour", "red"}, 2, "songlib: no setting is named colour\nUsage: songlib [--db FILE] set"},
      {{"root", "add", "/nonexistent", "\\\\PC\\x"}, 1, "songlib: /nonexistent is no folder"},
      {{"root", "add", "--json", "/srv", "\\\\PC\\x"}, 2, "option --json goes only with root list"},
      {{"stats", "-j", "--jobs=2"}, 2, "option --jobs does not go with stats"},
      {{"-j", "4", "mix", "a.mp3"}, 2, "unknown option -j\nUsage: songlib [--db FILE] mix"},
      {{"set", "mix.size", "zero"}, 2, "mix.size must be a number"},
      {{"set", "mix.minutes", "--", "-5"}, 2, "mix.minutes must be a number from 0 to 1440"},
      {{"set", "mix.minutes", "-5"}, 2, "unknown option -5"},
      {{"scan", "--json"}, 2, "songlib: option --json does not go with scan\nUsage: songlib [--db FILE] scan"},
      {{"--jobs=2", "stats"}, 2, "option --jobs does not go with stats"},
      {{"analyse", "--jobs=x"}, 2, "--jobs must be a number from 1 to 256\nUsage: songlib [--db FILE] analyse"},
      {{"--version"}, 0, "songlib 1."},
      {{"list", "artst:x"}, 2, "songlib: artst:x: there is no field artst (the fields: artist, title"},
      {{"list", "-f", "$nope"}, 2, "songlib: the format names no field nope"},
      {{"search", "-j", "-f", "$title", "x"}, 2, "songlib: --format and --json exclude each other\nUsage:"},
      {{"analyse", "now"}, 2, "Usage: songlib [--db FILE] analyse [--jobs N]"},
      {{"mix", "--record"}, 2, "Usage: songlib [--db FILE] mix [--record]"},
      {{"--db", "/nonexistent/x.db", "scan"}, 1, "no library at /nonexistent/x.db"},
      {{"scan", "--db=/nonexistent/x.db"}, 1, "no library at /nonexistent/x.db"},
  };
  // The rows run in order within one fixture and share its default catalog, so a new row should
  // not rely on a library being there or not.
  for (const auto& c : cases) {
    EXPECT_EQ(c.code, run(c.args)) << c.expected;
    std::string text = c.code == 0 ? out_.str() : err_.str();
    EXPECT_NE(std::string::npos, text.find(c.expected)) << text;
  }
}

TEST_F(SonglibCliTest, UsesTheCatalogNamedByDb) {
  std::string other = dir_.file("other.db");
  // Setting a value makes the catalog when the file named by --db does not exist yet.
  ASSERT_EQ(0, run({"--db", other, "set", "mix.size", "12"}));
  ASSERT_EQ(0, run({"--db", other, "set"}));
  // Without arguments set lists every setting; those never set, all but mix.size here, show their
  // default values.
  EXPECT_EQ("mix.size = 12\nmix.minutes = 0\nwatch.quiet = 10\nwatch.rescan = 15\nwatch.jobs = 2\n", out_.str());
  // Only reading the settings makes no catalog, and the --db of the earlier runs is not
  // remembered.
  EXPECT_EQ(1, run({"set"}));  // the default catalog does not exist
}

}  // namespace
}  // namespace songlib
