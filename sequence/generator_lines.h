#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "core/context.h"

namespace sequence {

/// Most lines of the generator's standard error that reach the log from its
/// beginning, and from its end.
constexpr std::size_t kFirstGeneratorLines = 100;
constexpr std::size_t kLastGeneratorLines = 20;

/// The generator's lines on their way to the log, each printable and tagged
/// "[generatePlaylist]": the first kFirstGeneratorLines at once, then, after
/// the generator has ended, one line saying how many were left out and the last
/// kLastGeneratorLines. However much the generator writes, the log grows by
/// at most that many lines. Monitoring thread.
class GeneratorLines {
 public:
  explicit GeneratorLines(core::WatcherContext& ctx) : ctx_(ctx) {}

  void add(const std::string& line);
  /// Once the generator has ended: the lines held back.
  void finish();

 private:
  void log(const std::string& line);

  core::WatcherContext& ctx_;
  std::uint64_t count_ = 0;
  std::deque<std::string> last_;
};

}  // namespace sequence
