#pragma once

// The reference mixer: the seed, then the songs nearest to it by cosine distance
// over the library's standardised per-song statistics, with no rules at all.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace bench {

class PeerMixer {
 public:
  /// features: one row per song of the library, all of one length.
  explicit PeerMixer(const std::vector<std::vector<double>>& features) {
    const std::size_t n = features.size(), width = n ? features[0].size() : 0;
    std::vector<double> mean(width, 0), deviation(width, 0);
    for (const auto& row : features) {
      for (std::size_t f = 0; f < width; ++f) mean[f] += row[f] / double(n);
    }
    for (const auto& row : features) {
      for (std::size_t f = 0; f < width; ++f) deviation[f] += (row[f] - mean[f]) * (row[f] - mean[f]) / double(n);
    }
    for (const auto& row : features) {
      std::vector<double> z(width);
      double norm = 0;
      for (std::size_t f = 0; f < width; ++f) {
        z[f] = deviation[f] > 0 ? (row[f] - mean[f]) / std::sqrt(deviation[f]) : 0;
        norm += z[f] * z[f];
      }
      for (double& v : z) v /= norm > 0 ? std::sqrt(norm) : 1;
      unit_.push_back(std::move(z));
    }
  }

  /// The mix of size songs around song seed (indices into the rows), the seed first.
  std::vector<std::size_t> mix(std::size_t seed, std::size_t size) const {
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t j = 0; j < unit_.size(); ++j) {
      if (j != seed) order.emplace_back(1 - std::inner_product(unit_[seed].begin(), unit_[seed].end(), unit_[j].begin(), 0.0), j);
    }
    const std::size_t take = std::min(size - 1, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(take), order.end());
    std::vector<std::size_t> songs{seed};
    for (std::size_t i = 0; i < take; ++i) songs.push_back(order[i].second);
    return songs;
  }

 private:
  std::vector<std::vector<double>> unit_;  // standardised, scaled to unit length
};

}  // namespace bench
