#pragma once

#include <cmath>
#include <cstddef>

namespace songlib::analysis {

/// Mean and (population) standard deviation of a stream of values, accumulated in
/// double precision with Welford's update. Empty: mean and deviation 0.
class RunningStats {
 public:
  void add(double value) {
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    squares_ += delta * (value - mean_);
  }
  std::size_t count() const { return count_; }
  double mean() const { return mean_; }
  double deviation() const {
    return count_ > 0 ? std::sqrt(squares_ / static_cast<double>(count_)) : 0.0;
  }

 private:
  std::size_t count_ = 0;
  double mean_ = 0;
  double squares_ = 0;
};

}  // namespace songlib::analysis
