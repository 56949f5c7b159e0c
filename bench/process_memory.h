#pragma once

#include <fstream>
#include <string>

namespace bench {

/// A value in kB of this process's /proc/self/status, such as "VmRSS" (resident
/// now) or "VmHWM" (peak resident); -1 when it cannot be read.
inline long processStatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

/// Peak resident memory of this process in megabytes, 0 when unknown.
inline double peakMegabytes() {
  long kb = processStatusKb("VmHWM");
  return kb < 0 ? 0 : kb / 1024.0;
}

}  // namespace bench
