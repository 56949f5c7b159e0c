/*
 * Turns the progress, failures and summary of an analysis run into single lines of text and reads
 * such lines back. Writers and reader share the three prefixes, but the words between the counts
 * stand both in the writers and in the forms given to readCounts, so the two must change together.
 */
#include "songlib/analysis_lines.h"

#include <cctype>
#include <vector>

#include "core/event_log.h"

namespace songlib {
namespace {

const char kDone[] = "done ";
const char kFailed[] = "failed: ";
const char kSummary[] = "summary: ";

const char* failureWords(analysis::AnalysisStatus status) {
  switch (status) {
    case analysis::AnalysisStatus::ok: return "analysed";
    case analysis::AnalysisStatus::cannotDecode: return "cannot decode";
    case analysis::AnalysisStatus::silent: return "silent";
    case analysis::AnalysisStatus::tooShort: return "shorter than 10 s";
    case analysis::AnalysisStatus::unreadable: return "cannot be read now, tried again at the next analyse";
  }
  // Reached only by a status value that none of the cases names.
  return "failed";
}

bool startsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// Whether text is form with a whole number (digits only) at each '#', the
// numbers given to counts in order.
bool readCounts(const std::string& text, const std::string& form, const std::vector<std::size_t*>& counts) {
  // at walks text and next walks counts: for "done 3 of 12" the first '#' takes 3, " of " must
  // match exactly, and the second '#' takes 12.
  std::size_t at = 0, next = 0;
  for (char c : form) {
    if (c != '#') {
      if (at >= text.size() || text[at] != c) return false;
      ++at;
      continue;
    }
    // Eighteen digits stay below 10^18, which stoull holds without throwing; a nineteenth is left
    // in text and fails against the form's next character or the end.
    const std::size_t begin = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - begin < 18) ++at;
    if (at == begin || next >= counts.size()) return false;
    *counts[next++] = static_cast<std::size_t>(std::stoull(text.substr(begin, at - begin)));
  }
  return at == text.size() && next == counts.size();
}

}  // namespace

std::string analysisProgressText(const AnalysisProgress& progress) {
  return kDone + std::to_string(progress.done) + " of " + std::to_string(progress.total);
}

std::string analysisFailureText(const AnalysisFailure& failure) {
  std::string text = kFailed + core::printableText(failure.path) + ": " + failureWords(failure.status);
  if (!failure.error.empty()) text += " (" + core::printableText(failure.error) + ")";
  return text;
}

std::string analysisSummaryText(const LibraryAnalysisSummary& summary) {
  return kSummary + std::to_string(summary.pending) + " pending, " + std::to_string(summary.analysed) +
         " analysed, " + std::to_string(summary.failed) + " failed, " + std::to_string(summary.unreadable) +
         " unreadable, " + std::to_string(summary.dropped) + " dropped, " + std::to_string(summary.workers) +
         " workers";
}

AnalysisLine readAnalysisLine(const std::string& line) {
  AnalysisLine read;
  std::size_t workers = 0;
  if (startsWith(line, kDone) &&
      readCounts(line, "done # of #", {&read.progress.done, &read.progress.total}) &&
      read.progress.done <= read.progress.total) {
    read.kind = AnalysisLine::Kind::kProgress;
  } else if (startsWith(line, kFailed) && line.size() > sizeof kFailed - 1) {
    read.kind = AnalysisLine::Kind::kFailure;
    // sizeof counts the closing null, so the prefix is 8 characters long; a line of just those 8
    // has no failure to tell and ends as kOther.
    read.failure = line.substr(sizeof kFailed - 1);
  } else if (startsWith(line, kSummary) &&
             readCounts(line, "summary: # pending, # analysed, # failed, # unreadable, # dropped, # workers",
                        {&read.summary.pending, &read.summary.analysed, &read.summary.failed,
                         &read.summary.unreadable, &read.summary.dropped, &workers})) {
    read.kind = AnalysisLine::Kind::kSummary;
    read.summary.workers = static_cast<unsigned>(workers);
  } else {
    // A refused line may already have filled some counts, as "done 13 of 12" fills both, so they
    // are cleared.
    read = AnalysisLine();
  }
  return read;
}

}  // namespace songlib
