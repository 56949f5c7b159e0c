#pragma once

#include <string>

#include "songlib/library_analysis.h"

namespace songlib {

/// The lines in which an analysis run in a process of its own (songlib analyse
/// --for-watch) tells the watch that follows it what it does, one a line on its
/// standard error:
///   "done D of T"                      after each song
///   "failed: PATH: WHY"                a song whose analysis failed
///   "summary: P pending, A analysed, F failed, U unreadable, X dropped, W workers"
///                                      at the end of a run that went well
/// Any other line is the program's own words (an error).
struct AnalysisLine {
  enum class Kind { kOther, kProgress, kFailure, kSummary };
  Kind kind = Kind::kOther;
  AnalysisProgress progress;       ///< kProgress
  std::string failure;             ///< kFailure: "PATH: WHY"
  LibraryAnalysisSummary summary;  ///< kSummary: its counts and workers (songs stays 0)
};

/// "done D of T".
std::string analysisProgressText(const AnalysisProgress& progress);
/// "failed: PATH: WHY (ERROR)", WHY in words, the control characters of the
/// path and the error replaced so that it stays one line.
std::string analysisFailureText(const AnalysisFailure& failure);
/// "summary: ...", as above.
std::string analysisSummaryText(const LibraryAnalysisSummary& summary);

/// What line (without its line end) tells; kOther for anything that is not
/// exactly one of the forms above.
AnalysisLine readAnalysisLine(const std::string& line);

}  // namespace songlib
