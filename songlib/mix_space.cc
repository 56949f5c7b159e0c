#include "songlib/mix_space.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace songlib {
namespace {

using analysis::FeatureValues;
using analysis::kFeatureCount;

// Fitted by build/bin/mix_weight_fit --whitening on the music of
// scripts/fetch-music-corpus.sh, for the features of this analysis version.
constexpr double kFittedWhitening[] = {
#include "songlib/mix_whitening_table.inc"
};
static_assert(sizeof kFittedWhitening / sizeof kFittedWhitening[0] == kWhiteningSize,
              "the whitening table is of other features: fit it anew (build/bin/mix_weight_fit --whitening)");

std::size_t rowStart(std::size_t row) { return row * (row + 1) / 2; }

// A z-score a song lacks (NaN: a song without a clear pulse has no tempo) counts as
// the library's middle, so that it neither draws the song near nor pushes it away.
double known(double z) { return std::isnan(z) ? 0.0 : z; }

// The lower Cholesky factor of the symmetric positive definite matrix a (full,
// row-major), packed by rows; false when a is not positive definite.
bool cholesky(const std::vector<double>& a, std::vector<double>* lower) {
  const std::size_t n = kFeatureCount;
  lower->assign(kWhiteningSize, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = a[i * n + j];
      for (std::size_t k = 0; k < j; ++k) sum -= (*lower)[rowStart(i) + k] * (*lower)[rowStart(j) + k];
      if (i == j) {
        if (sum <= 0) return false;
        (*lower)[rowStart(i) + i] = std::sqrt(sum);
      } else {
        (*lower)[rowStart(i) + j] = sum / (*lower)[rowStart(j) + j];
      }
    }
  }
  return true;
}

// The inverse of a packed lower-triangular matrix, packed the same way.
std::vector<double> invertLower(const std::vector<double>& lower) {
  const std::size_t n = kFeatureCount;
  std::vector<double> inverse(kWhiteningSize, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    inverse[rowStart(j) + j] = 1.0 / lower[rowStart(j) + j];
    for (std::size_t i = j + 1; i < n; ++i) {
      double sum = 0;
      for (std::size_t k = j; k < i; ++k) sum += lower[rowStart(i) + k] * inverse[rowStart(k) + j];
      inverse[rowStart(i) + j] = -sum / lower[rowStart(i) + i];
    }
  }
  return inverse;
}

}  // namespace

MixSpace weightedSpace(const FeatureValues& weights) {
  MixSpace space;
  space.weights = weights;
  return space;
}

FeatureValues mixWeights() {
  FeatureValues weights;
  weights.fill(1.0);
  weights[analysis::kTempo] = 0;
  return weights;
}

MixSpace defaultMixSpace() {
  MixSpace space;
  space.weights = mixWeights();
  space.whitening.assign(std::begin(kFittedWhitening), std::end(kFittedWhitening));
  space.unitLength = true;
  return space;
}

FeatureValues placeOf(const FeatureValues& z, const MixSpace& space) {
  FeatureValues weighted;
  for (std::size_t i = 0; i < kFeatureCount; ++i) weighted[i] = known(z[i]) * std::sqrt(space.weights[i]);
  FeatureValues place = weighted;
  if (space.whitening.size() == kWhiteningSize) {
    const double* row = space.whitening.data();
    for (std::size_t i = 0; i < kFeatureCount; row += i + 1, ++i) {
      double sum = 0;
      for (std::size_t k = 0; k <= i; ++k) sum += row[k] * weighted[k];
      place[i] = sum;
    }
  }
  if (space.unitLength) {
    double norm = 0;
    for (double v : place) norm += v * v;
    if (norm > 0) {
      norm = std::sqrt(norm);
      for (double& v : place) v /= norm;
    }
  }
  return place;
}

Placer::Placer(const MixSpace& space, const analysis::LibraryStatistics& statistics)
    : columns_(kFeatureCount * kWidth, 0.0f), mean_(statistics.mean), unitLength_(space.unitLength) {
  static_assert(kFeatureCount <= kWidth, "a column of the placer holds every feature");
  const bool whitened = space.whitening.size() == kWhiteningSize;
  for (std::size_t k = 0; k < kFeatureCount; ++k) {
    // The scale of feature k: its weight over its deviation (0 where the songs are
    // all alike in it).
    const double deviation = statistics.deviation[k];
    const double scale = deviation > 0 ? std::sqrt(space.weights[k]) / deviation : 0.0;
    for (std::size_t i = 0; i < kFeatureCount; ++i) {
      const double factor = whitened ? (k <= i ? space.whitening[rowStart(i) + k] : 0.0) : (k == i ? 1.0 : 0.0);
      columns_[k * kWidth + i] = static_cast<float>(factor * scale);
    }
  }
}

FeatureValues Placer::place(const analysis::FeatureVector& features) const {
  // The sum of the columns, each times its feature's distance from the mean, eight
  // rows at a time in plain loops that the compiler vectorises and keeps in
  // registers. The whitening is lower triangular, so a block of rows needs only the
  // columns up to its last row: about half the work of every column in full.
  alignas(32) float x[kFeatureCount];
  for (std::size_t k = 0; k < kFeatureCount; ++k) {
    // A feature the song lacks lies at the library's middle (known()).
    x[k] = analysis::hasValue(features, k) ? static_cast<float>(features[k] - mean_[k]) : 0.0f;
  }
  alignas(32) float sum[kWidth] = {};
  for (std::size_t block = 0; block < kFeatureCount; block += kBlock) {
    float rows[kBlock] = {};
    const std::size_t columns = std::min<std::size_t>(block + kBlock, kFeatureCount);
    for (std::size_t k = 0; k < columns; ++k) {
      const float* column = &columns_[k * kWidth + block];
      for (std::size_t i = 0; i < kBlock; ++i) rows[i] += column[i] * x[k];
    }
    for (std::size_t i = 0; i < kBlock; ++i) sum[block + i] = rows[i];
  }
  FeatureValues place;
  double norm = 0;
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    place[i] = sum[i];
    norm += place[i] * place[i];
  }
  if (unitLength_ && norm > 0) {
    const double length = std::sqrt(norm);
    for (double& v : place) v /= length;
  }
  return place;
}

double placeDistance(const FeatureValues& a, const FeatureValues& b) {
  double sum = 0;
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    const double d = a[i] - b[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

std::vector<double> fitWhitening(const std::vector<FeatureValues>& z, const std::vector<std::string>& work,
                                 const FeatureValues& weights, double shrink) {
  const std::size_t n = kFeatureCount;
  FeatureValues scale;
  for (std::size_t i = 0; i < n; ++i) scale[i] = std::sqrt(weights[i]);
  std::map<std::string, std::pair<FeatureValues, int>> centres;
  for (std::size_t s = 0; s < z.size(); ++s) {
    auto& [sum, count] = centres[work[s]];
    for (std::size_t i = 0; i < n; ++i) sum[i] += known(z[s][i]) * scale[i];
    ++count;
  }
  std::vector<double> covariance(n * n, 0.0);
  std::size_t songs = 0;
  for (std::size_t s = 0; s < z.size(); ++s) {
    const auto& [sum, count] = centres[work[s]];
    if (count < 2) continue;
    ++songs;
    FeatureValues d;
    for (std::size_t i = 0; i < n; ++i) d[i] = known(z[s][i]) * scale[i] - sum[i] / count;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) covariance[i * n + j] += d[i] * d[j];
    }
  }
  if (songs == 0) return {};
  double trace = 0;
  for (std::size_t i = 0; i < n; ++i) trace += covariance[i * n + i] / static_cast<double>(songs);
  for (double& c : covariance) c *= (1 - shrink) / static_cast<double>(songs);
  for (std::size_t i = 0; i < n; ++i) covariance[i * n + i] += shrink * trace / static_cast<double>(n);
  // A feature alike in every song (deviation 0) has no spread to whiten.
  for (std::size_t i = 0; i < n; ++i) {
    if (covariance[i * n + i] <= 0) covariance[i * n + i] = 1;
  }
  std::vector<double> lower;
  if (!cholesky(covariance, &lower)) return {};
  return invertLower(lower);
}

}  // namespace songlib
