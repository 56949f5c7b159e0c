/*
 * Pins the text form of the generator's job from both directions: strings parsed into fields,
 * fields written to disk and read back, and the ways writing and reading can fail. Parsing is
 * tested on plain strings. The round trip uses the system's files in a temporary directory, while
 * the refusal and read errors use a fake whose file map the tests fill and inspect directly.
 */
#include "generator/job_file.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "testing/fake_file_system.h"
#include "testing/temp_dir.h"

namespace generator {
namespace {

// The job member is compared just for cases with ok true; failing cases leave it empty.
struct JobCase {
  const char* name;
  std::string text;
  bool ok;
  GeneratorJob job;
};

TEST(GeneratorJobFile, ReadsFourLinesByTheCarriageReturnRule) {
  // In the LF CR case the CR after the LF is an empty line of its own, so A.mp3 moves on to the
  // third field. Three complete lines fail because nothing follows the last line end, while four
  // bare line ends give four empty fields.
  const JobCase cases[] = {
      {"CR LF", "song\r\nRock\\Song.mp3\r\nC:\\out.m3u\r\nC:\\res.txt\r\n", true,
       {"song", "Rock\\Song.mp3", "C:\\out.m3u", "C:\\res.txt"}},
      {"last line without its end", "song\r\nA.mp3\r\nout.m3u\r\nres.txt", true,
       {"song", "A.mp3", "out.m3u", "res.txt"}},
      {"CR alone ends a line", "song\rA.mp3\rout.m3u\rres.txt\r", true,
       {"song", "A.mp3", "out.m3u", "res.txt"}},
      {"LF alone ends a line", "song\nA.mp3\nout.m3u\nres.txt\n", true, {"song", "A.mp3", "out.m3u", "res.txt"}},
      {"line ends mixed", "song\nA.mp3\r\nout.m3u\rres.txt", true, {"song", "A.mp3", "out.m3u", "res.txt"}},
      {"LF CR is two line ends", "song\n\rA.mp3\r\nout.m3u\r\n", true, {"song", "", "A.mp3", "out.m3u"}},
      {"extra lines are not read", "song\r\nA.mp3\r\nout.m3u\r\nres.txt\r\nmore\r\nstuff", true,
       {"song", "A.mp3", "out.m3u", "res.txt"}},
      {"empty fields", "\r\n\r\n\r\n\r\n", true, {"", "", "", ""}},
      {"blanks kept whole", " song \r\n A.mp3\r\nout.m3u \r\nres.txt\r\n", true,
       {" song ", " A.mp3", "out.m3u ", "res.txt"}},
      {"three lines", "song\r\nA.mp3\r\nout.m3u\r\n", false, {}},
      {"three lines with LF", "song\nA.mp3\nout.m3u\n", false, {}},
      {"empty file", "", false, {}},
  };
  for (const auto& c : cases) {
    // A fresh job per case, so a field left unset cannot pass with the previous case's value.
    GeneratorJob job;
    Status status = parseGeneratorJob(c.text, &job);
    EXPECT_EQ(c.ok, status.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(kErrorPastEndOfFile, status.number) << c.name;
      // Parsing fills fields as it goes, so a failed job may be partly filled and is not compared.
      continue;
    }
    EXPECT_EQ(c.job.basis, job.basis) << c.name;
    EXPECT_EQ(c.job.matchName, job.matchName) << c.name;
    EXPECT_EQ(c.job.playlistPath, job.playlistPath) << c.name;
    EXPECT_EQ(c.job.resultPath, job.resultPath) << c.name;
  }
}

TEST(GeneratorJobFile, WritesFourLinesWithCrLfAndReadsThemBack) {
  testing_support::TempDir dir;
  platform::FileSystem& files = platform::systemFileSystem();
  std::string path = dir.file(GeneratorJobFile);
  GeneratorJob job{"song", "Rock\\Song.mp3", "/srv/ATCommand/Auto Generated Playlist.m3u",
                   "/opt/sentrel/plresult.txt"};
  ASSERT_TRUE(writeGeneratorJobFile(files, path, job));
  std::string bytes;
  ASSERT_TRUE(files.readFile(path, &bytes));
  // Compares the raw bytes, since the reader also takes a lone LF and a round trip alone would not
  // notice changed line ends.
  EXPECT_EQ("song\r\nRock\\Song.mp3\r\n/srv/ATCommand/Auto Generated Playlist.m3u\r\n"
            "/opt/sentrel/plresult.txt\r\n",
            bytes);
  GeneratorJob back;
  ASSERT_TRUE(readGeneratorJobFile(files, path, &back).ok);
  EXPECT_EQ(job.matchName, back.matchName);
  EXPECT_EQ(job.resultPath, back.resultPath);
  // The directory "missing" does not exist, so the write has to report failure.
  EXPECT_FALSE(writeGeneratorJobFile(files, dir.file("missing/pl.txt"), job));
}

TEST(GeneratorJobFile, RefusesAFieldWithALineBreakAndWritesNothing) {
  testing_support::FakeFileSystem files;
  for (const char* path : {"/o/A\ro.m3u", "/o/A\no.m3u"}) {
    GeneratorJob job{"song", "Rock\\Song.mp3", path, "/opt/sentrel/plresult.txt"};
    platform::Result written = writeGeneratorJobFile(files, "/opt/sentrel/pl.txt", job);
    EXPECT_FALSE(written);
    EXPECT_EQ("its playlist path holds a line break, which would split its lines", written.reason);
    // The line break check comes before the write, so not even an empty file appears.
    EXPECT_EQ(0u, files.files.count("/opt/sentrel/pl.txt"));
  }
}

TEST(GeneratorJobFile, ReportsFilesThatCannotBeRead) {
  testing_support::FakeFileSystem files;
  GeneratorJob job;
  EXPECT_EQ(kErrorCannotOpenFile, readGeneratorJobFile(files, "/x/pl.txt", &job).number);
  // One line fills the basis; the second field then finds no text left.
  files.files["/x/pl.txt"] = "song\r\n";
  EXPECT_EQ(kErrorPastEndOfFile, readGeneratorJobFile(files, "/x/pl.txt", &job).number);
  EXPECT_STREQ("pl.txt", GeneratorJobFile);
}

}  // namespace
}  // namespace generator
