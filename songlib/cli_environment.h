#pragma once

#include <ostream>
#include <string>

namespace platform {
class Clock;
class StopEvent;
}  // namespace platform

namespace songlib {

/// Where the command line writes and what it knows of its surroundings.
struct CliEnvironment {
  std::ostream& out;
  std::ostream& err;
  std::string defaultCatalog;  ///< the catalog used without --db
  /// defaultCatalog is the service's, reached by a copy of songlib with no
  /// catalog of its own: commands that change it say so.
  bool defaultIsServiceCatalog = false;
  bool progressBar = false;    ///< draw the scan's progress bar on err (a terminal)
  platform::Clock* clock = nullptr;  ///< times the progress bar's rate; null: no rate
  /// The width of the terminal the progress bar is drawn in, asked at every
  /// redraw; null, or 0 from it: unknown.
  int (*terminalColumns)() = nullptr;
  /// Ends songlib watch when set (the system's request to end the program);
  /// null: the watch runs until the process ends.
  platform::StopEvent* stop = nullptr;
};

}  // namespace songlib
