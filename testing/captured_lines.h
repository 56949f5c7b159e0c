#pragma once

#include <string>
#include <vector>

#include "core/event_log.h"

namespace testing_support {

/// A log view that keeps every line it is handed, without its time stamp.
class CapturedLines : public core::LogSink {
 public:
  void addLine(const std::string& line) override {
    std::size_t cut = line.find("] ");
    lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
  }
  std::vector<std::string> lines;
};

}  // namespace testing_support
