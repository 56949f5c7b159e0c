/*
 * Checks the writers and the reader of the analysis lines against each other: counts written and
 * read back must be the same, a failure must stay on one line, and near misses of each form must
 * come back as kOther.
 */
#include "songlib/analysis_lines.h"

#include <gtest/gtest.h>

namespace songlib {
namespace {

using Kind = AnalysisLine::Kind;

TEST(AnalysisLinesTest, WhatIsWrittenIsReadBack) {
  const AnalysisLine progress = readAnalysisLine(analysisProgressText({3, 12}));
  EXPECT_EQ(Kind::kProgress, progress.kind);
  EXPECT_EQ(3u, progress.progress.done);
  EXPECT_EQ(12u, progress.progress.total);

  LibraryAnalysisSummary summary;
  // Each count differs from the others, so that two fields swapped in the writer or the reader
  // would show.
  summary.pending = 100000;
  summary.analysed = 99990;
  summary.failed = 6;
  summary.unreadable = 3;
  summary.dropped = 1;
  summary.workers = 2;
  const AnalysisLine read = readAnalysisLine(analysisSummaryText(summary));
  ASSERT_EQ(Kind::kSummary, read.kind);
  EXPECT_EQ(100000u, read.summary.pending);
  EXPECT_EQ(99990u, read.summary.analysed);
  EXPECT_EQ(6u, read.summary.failed);
  EXPECT_EQ(3u, read.summary.unreadable);
  EXPECT_EQ(1u, read.summary.dropped);
  EXPECT_EQ(2u, read.summary.workers);
}

// A path with a line break in it stays one line, and the watch logs it whole.
TEST(AnalysisLinesTest, AFailureIsOneLine) {
  const std::string text =
      analysisFailureText({"/music/a\nb.mp3", analysis::AnalysisStatus::cannotDecode, "Invalid data\r\nfound"});
  // Each control character becomes its own '?', so "\r\n" gives two.
  EXPECT_EQ("failed: /music/a?b.mp3: cannot decode (Invalid data??found)", text);
  const AnalysisLine read = readAnalysisLine(text);
  EXPECT_EQ(Kind::kFailure, read.kind);
  EXPECT_EQ("/music/a?b.mp3: cannot decode (Invalid data??found)", read.failure);
}

// Lines that are not exactly one of the forms are the program's own words.
TEST(AnalysisLinesTest, AnythingElseIsOther) {
  // Most of these break a form's wording or digits; "done 13 of 12" fits its form and fails only
  // because done exceeds total, and "failed: " has nothing after its prefix.
  const char* const others[] = {
      "",
      "songlib: database is locked (error 5)",
      "done 3 of",
      "done 3 of 12 songs",
      "done -1 of 12",
      "done  3 of 12",
      "done 13 of 12",
      "done 99999999999999999999 of 99999999999999999999",
      "failed: ",
      "summary: 1 pending, 1 analysed, 0 failed, 0 unreadable, 0 dropped",
      "summary: 1 pending, 1 analysed, 0 failed, 0 unreadable, 0 dropped, 2 workers.",
  };
  for (const char* line : others) EXPECT_EQ(Kind::kOther, readAnalysisLine(line).kind) << line;
}

}  // namespace
}  // namespace songlib
