#pragma once

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "bench/process_memory.h"
#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "shell/headless/stream_message_box.h"
#include "songlib/catalog_library.h"

namespace bench {

/// One whole generator run on the job file against the catalog, as the child
/// process of a bench: prints "figures SECONDS PEAK-MB" on standard error.
inline int runGeneratorOnce(const std::string& job, const std::string& catalogPath) {
  auto start = std::chrono::steady_clock::now();
  songlib::CatalogLibrary library(catalogPath);
  shell::StreamMessageBox boxes(std::cerr);  // as the generator program shows them
  generator::GeneratorServices services{platform::systemFileSystem(), library, boxes};
  generator::runVorblend(job, services);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "figures %.4f %.1f\n", seconds, peakMegabytes());
  return 0;
}

}  // namespace bench
