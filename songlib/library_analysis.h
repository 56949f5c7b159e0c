#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "songlib/analysis/analyser.h"
#include "songlib/catalog.h"

namespace songlib {

/// How far an analysis run has come: songs done of the songs it analyses.
struct AnalysisProgress {
  std::size_t done = 0;
  std::size_t total = 0;
};

/// A song whose analysis failed: kept as failed with its reason, not analysed again
/// until its file changes or the analysis does; a file that could not be read
/// (unreadable) is tried again at every run.
struct AnalysisFailure {
  std::string path;
  analysis::AnalysisStatus status = analysis::AnalysisStatus::cannotDecode;
  std::string error;
};

struct LibraryAnalysisOptions {
  /// Worker threads; 0: one per core.
  unsigned jobs = 0;
  analysis::AnalysisOptions analysis;
  /// Local paths of files or folders: only the songs at them or below them are
  /// analysed, and the library statistics are left as they are unless there are
  /// none yet. Empty: every song that needs it, and the statistics computed again.
  std::vector<std::string> places;
  /// Leaves the library statistics as they are unless there are none yet, as
  /// for places; refreshLibraryStatistics() then brings them up to date.
  bool keepStatistics = false;
  /// When it becomes true, no further song is started; null: run to the end.
  const std::atomic<bool>* stopRequested = nullptr;
  /// Called after each song (may be empty); on the workers' threads, one at a time.
  std::function<void(const AnalysisProgress&)> onProgress;
  std::function<void(const AnalysisFailure&)> onFailure;
};

/// What an analysis run did.
struct LibraryAnalysisSummary {
  std::size_t songs = 0;     ///< songs in the catalog
  std::size_t pending = 0;   ///< songs that needed analysis when the run began
  std::size_t analysed = 0;  ///< analysed and stored with features
  std::size_t failed = 0;    ///< stored as failed (cannot decode, silent, too short)
  std::size_t unreadable = 0;  ///< could not be read now (permission, lock, gone): tried again next run
  std::size_t dropped = 0;   ///< results not kept: the song was removed or changed meanwhile
  unsigned workers = 0;
};

/// Analyses the songs whose analysis is missing or stale, on worker threads, and
/// stores each result in the catalog as it arrives, so an interrupted run keeps
/// what it finished and the next run does only the rest. A song that fails is
/// stored as failed with its reason and reported through onFailure; the run goes
/// on. At the end the
/// library statistics are computed again from every analysed song. Stops at the
/// first catalog failure.
Status analyseLibrary(Catalog& catalog, const LibraryAnalysisOptions& options, LibraryAnalysisSummary* summary);

/// Computes the library statistics again from every analysed song; songs is
/// given their number.
Status refreshLibraryStatistics(Catalog& catalog, std::size_t* songs);

}  // namespace songlib
