/*
 * Brings the analysis of the catalog's songs up to date. The catalog gives the list of pending
 * songs, a batch of worker threads turns each path into a result, and one callback stores, counts
 * and reports it. The callback shares the status and the stop flag with the function around it,
 * which looks at the status once the batch has returned and only then computes the library
 * statistics.
 */
#include "songlib/library_analysis.h"

#include "songlib/analysis/batch_analysis.h"
#include "songlib/analysis/decoder.h"
#include "songlib/errors.h"

namespace songlib {

Status analyseLibrary(Catalog& catalog, const LibraryAnalysisOptions& options, LibraryAnalysisSummary* summary) {
  *summary = LibraryAnalysisSummary();
  CatalogStats stats;
  Status status = catalog.stats(&stats);
  std::vector<PendingAnalysis> songs;
  if (status.ok) status = catalog.songsToAnalyse(&songs);
  if (!status.ok) return status;
  summary->songs = static_cast<std::size_t>(stats.songs);
  summary->pending = songs.size();
  summary->workers = analysis::effectiveWorkerCount(options.jobs);
  std::string missing;
  if (!songs.empty() && !analysis::decodingAvailable(&missing)) {
    // Every song would fail alike: better one error than a list of them.
    return Status::failure(kErrorNoDecoder, "cannot analyse: " + missing + " (install FFmpeg's libraries)");
  }

  std::vector<std::string> paths;
  paths.reserve(songs.size());
  // paths[i] belongs to songs[i]: the callback finds the song of a result by this index alone.
  for (const PendingAnalysis& song : songs) paths.push_back(song.path);
  std::atomic<bool> stop{false};
  analysis::BatchOptions batch;
  batch.workers = options.jobs;
  batch.analysis = options.analysis;
  batch.stopRequested = &stop;
  AnalysisProgress progress{0, songs.size()};
  // Results come one at a time (the batch serialises the calls), so the catalog
  // connection is never used by two threads at once.
  analysis::analyseFiles(paths, batch, [&](std::size_t index, const std::string& path,
                                          const analysis::AnalysisResult& result) {
    // After a failed store, results of songs already under way may still arrive. They are passed
    // over, so status keeps the first error.
    if (!status.ok) return;
    bool stored = false;
    status = catalog.storeAnalysis(songs[index], result.status, result.features, &stored, result.error);
    if (!status.ok) {
      stop = true;
      return;
    }
    if (!stored) {
      ++summary->dropped;
    } else if (result.status == analysis::AnalysisStatus::ok) {
      ++summary->analysed;
    } else {
      ++(result.status == analysis::AnalysisStatus::unreadable ? summary->unreadable : summary->failed);
      if (options.onFailure) options.onFailure({path, result.status, result.error});
    }
    ++progress.done;
    if (options.onProgress) options.onProgress(progress);
    // The caller's flag is read only here, after a result has been dealt with, and passed on to
    // the batch.
    if (options.stopRequested && options.stopRequested->load()) stop = true;
  });
  if (!status.ok) return status;

  std::vector<analysis::FeatureVector> vectors;
  status = catalog.loadFeatureVectors(&vectors);
  if (status.ok) status = catalog.saveFeatureStatistics(analysis::computeStatistics(vectors));
  return status;
}

}  // namespace songlib
