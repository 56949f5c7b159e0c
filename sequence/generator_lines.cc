#include "sequence/generator_lines.h"

#include "core/event_log.h"

namespace sequence {

void GeneratorLines::log(const std::string& line) {
  core::logWarning(ctx_, "[generatePlaylist] %s", core::printableText(line).c_str());
}

void GeneratorLines::add(const std::string& line) {
  if (++count_ <= kFirstGeneratorLines) {
    log(line);
    return;
  }
  last_.push_back(line);
  if (last_.size() > kLastGeneratorLines) last_.pop_front();
}

void GeneratorLines::finish() {
  std::uint64_t shown = kFirstGeneratorLines + last_.size();
  if (count_ > shown) {
    core::logWarning(ctx_, "[generatePlaylist] ... %llu lines of the generator's output left out ...",
                     static_cast<unsigned long long>(count_ - shown));
  }
  for (const std::string& line : last_) log(line);
  last_.clear();
}

}  // namespace sequence
