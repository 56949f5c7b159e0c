#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/process_memory.h"
#include "core/message_box.h"
#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "songlib/songlib_mixer_system.h"

namespace bench {

/// The generator's boxes as lines on standard error.
struct PrintedBoxes : core::MessageBox {
  void show(core::MessageIcon, const std::string&, const std::string& text) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
  }
};

/// One whole generator run on the job file against the catalog, as the child
/// process of a bench: prints "figures SECONDS PEAK-MB" on standard error.
inline int runGeneratorOnce(const std::string& job, const std::string& catalogPath) {
  auto start = std::chrono::steady_clock::now();
  songlib::SonglibMixerSystem mixers(catalogPath);
  PrintedBoxes boxes;
  generator::GeneratorServices services{platform::systemFileSystem(), mixers, boxes};
  generator::runVorblend(job, services);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "figures %.4f %.1f\n", seconds, peakMegabytes());
  return 0;
}

}  // namespace bench
