#include "songlib/library_analysis.h"

#include <algorithm>
#include <filesystem>

#include "songlib/analysis/batch_analysis.h"
#include "songlib/analysis/decoder.h"
#include "songlib/errors.h"
#include "songlib/utf8_path.h"

namespace songlib {
namespace {

// The normal absolute form of a local path, with '/' between its parts.
std::string normalText(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(utf8Path(path), error);
  return utf8GenericText((error ? utf8Path(path) : absolute).lexically_normal());
}

// Whether path is one of places or lies below one (places in normalText form).
bool atAPlace(const std::string& path, const std::vector<std::string>& places) {
  const std::string normal = normalText(path);
  for (const std::string& place : places) {
    if (normal.compare(0, place.size(), place) != 0) continue;
    if (normal.size() == place.size() || normal[place.size()] == '/' || (!place.empty() && place.back() == '/')) {
      return true;
    }
  }
  return false;
}

// Keeps the songs at the places only.
void keepPlaces(const std::vector<std::string>& places, std::vector<PendingAnalysis>* songs) {
  std::vector<std::string> normal;
  for (const std::string& place : places) normal.push_back(normalText(place));
  songs->erase(std::remove_if(songs->begin(), songs->end(),
                              [&](const PendingAnalysis& song) { return !atAPlace(song.path, normal); }),
               songs->end());
}

// The library statistics from every analysed song; for an analysis of a few
// places only when there are none yet (the rest weigh far more than a few songs).
Status updateStatistics(Catalog& catalog, const LibraryAnalysisOptions& options) {
  bool found = false;
  analysis::LibraryStatistics statistics;
  Status status;
  if (!options.places.empty() || options.keepStatistics) status = catalog.featureStatistics(&statistics, &found);
  if (!status.ok || found) return status;
  std::size_t songs = 0;
  return refreshLibraryStatistics(catalog, &songs);
}

}  // namespace

Status analyseLibrary(Catalog& catalog, const LibraryAnalysisOptions& options, LibraryAnalysisSummary* summary) {
  *summary = LibraryAnalysisSummary();
  CatalogStats stats;
  Status status = catalog.stats(&stats);
  std::vector<PendingAnalysis> songs;
  if (status.ok) status = catalog.songsToAnalyse(&songs);
  if (!status.ok) return status;
  if (!options.places.empty()) keepPlaces(options.places, &songs);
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
    if (options.stopRequested && options.stopRequested->load()) stop = true;
  });
  return status.ok ? updateStatistics(catalog, options) : status;
}

Status refreshLibraryStatistics(Catalog& catalog, std::size_t* songs) {
  std::vector<analysis::FeatureVector> vectors;
  Status status = catalog.loadFeatureVectors(&vectors);
  *songs = vectors.size();
  if (status.ok) status = catalog.saveFeatureStatistics(analysis::computeStatistics(vectors));
  return status;
}

}  // namespace songlib
