// catalog_parity FIRST.db SECOND.db: compares two catalogs made from the same
// music, one by the Linux songlib and one by songlib.exe. The same songs (by entry
// path) with the same tags and analysis status, and every feature of every song
// and of the library's statistics within a relative 1e-5 (the two builds' float
// arithmetic differs in the last bits). Relative to the larger of the two values,
// or to the feature's deviation over the library where that is larger: a value
// near zero (the spread of a steady tone) carries only rounding in its last
// digits, and what the mixes compare is the distance in units of that deviation.
// Prints each difference and a summary; exit code 0 when they agree, 1 when not,
// 2 when a catalog cannot be read.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "songlib/analysis/feature_space.h"
#include "songlib/analysis/feature_vector.h"
#include "songlib/catalog.h"

namespace {

using songlib::Statement;
using songlib::Status;
using songlib::analysis::decodeFeatures;
using songlib::analysis::featureName;
using songlib::analysis::FeatureValues;
using songlib::analysis::LibraryStatistics;

constexpr double kTolerance = 1e-5;

struct Song {
  std::string tags;          // title, artist, album, genre, year, track, length in one text
  std::int64_t status = -1;  // -1: no analysis stored
  std::string vector;
};

struct Library {
  std::map<std::string, Song> songs;  // by entry path
  LibraryStatistics statistics;
};

Status load(const std::string& path, Library* library) {
  std::unique_ptr<songlib::Catalog> catalog;
  Status status = songlib::Catalog::open(path, false, &catalog);
  if (!status.ok) return status;
  bool found = false;
  status = catalog->featureStatistics(&library->statistics, &found);
  if (status.ok && !found) return Status::failure(1, "no feature statistics");
  Statement read;
  if (status.ok) status = catalog->database().prepare(
      "SELECT s.entry_path, s.title || '|' || s.artist || '|' || s.album || '|' || s.genre || '|' || s.year "
      "|| '|' || s.track || '|' || s.duration_ms, f.status, f.vector "
      "FROM songs s LEFT JOIN features f ON f.song_id = s.id", &read);
  while (status.ok && read.step(&status)) {
    Song& song = library->songs[read.text(0)];
    song.tags = read.text(1);
    song.status = read.text(2).empty() ? -1 : read.integer(2);
    song.vector = read.blob(3);
  }
  return status;
}

class Comparison {
 public:
  explicit Comparison(const FeatureValues& scale) : scale_(scale) {}

  // Two feature vectors (or statistics) of what, value by value.
  template <typename Values>
  void values(const std::string& what, const Values& a, const Values& b) {
    ++compared_;
    for (std::size_t i = 0; i < a.size(); ++i) {
      double scale = std::max({std::fabs(double(a[i])), std::fabs(double(b[i])), scale_[i]});
      double difference = a[i] == b[i] ? 0.0 : std::fabs(double(a[i]) - double(b[i])) / scale;
      if (std::isnan(difference)) difference = INFINITY;
      largest_ = std::max(largest_, difference);
      if (difference > kTolerance) {
        differ(what + ": " + featureName(i) + " " + std::to_string(a[i]) + " against " + std::to_string(b[i]) +
               " (relative " + std::to_string(difference) + ")");
      }
    }
  }
  void vectors(const std::string& what, const std::string& first, const std::string& second) {
    auto a = decodeFeatures(first), b = decodeFeatures(second);
    if (!a || !b) return differ(what + ": a feature vector of another size");
    values(what, a->values, b->values);
  }
  void differ(const std::string& text) {
    std::printf("differs: %s\n", text.c_str());
    ++differences_;
  }
  int end(std::size_t songs) const {
    std::printf("%lu songs, %d feature vectors compared, largest relative difference %.3g; %d differences\n",
                static_cast<unsigned long>(songs), compared_, largest_, differences_);
    return differences_ == 0 ? 0 : 1;
  }

 private:
  const FeatureValues scale_;
  int differences_ = 0;
  int compared_ = 0;
  double largest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: catalog_parity FIRST.db SECOND.db\n");
    return 2;
  }
  Library first, second;
  for (auto [path, library] : {std::pair{argv[1], &first}, std::pair{argv[2], &second}}) {
    Status status = load(path, library);
    if (!status.ok) {
      std::fprintf(stderr, "catalog_parity: %s: %s\n", path, status.description.c_str());
      return 2;
    }
  }
  Comparison comparison(first.statistics.deviation);
  for (const auto& [entry, song] : first.songs) {
    auto other = second.songs.find(entry);
    if (other == second.songs.end()) {
      comparison.differ(entry + ": only in the first catalog");
      continue;
    }
    const Song& b = other->second;
    if (song.tags != b.tags) comparison.differ(entry + ": tags " + song.tags + " against " + b.tags);
    if (song.status != b.status) {
      comparison.differ(entry + ": analysis status " + std::to_string(song.status) + " against " +
                        std::to_string(b.status));
    } else if (song.status == 0) {
      comparison.vectors(entry, song.vector, b.vector);
    }
  }
  for (const auto& entry : second.songs) {
    if (first.songs.count(entry.first) == 0) comparison.differ(entry.first + ": only in the second catalog");
  }
  comparison.values("the library's mean", first.statistics.mean, second.statistics.mean);
  comparison.values("the library's deviation", first.statistics.deviation, second.statistics.deviation);
  return comparison.end(first.songs.size());
}
