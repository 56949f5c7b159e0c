#include "testing/test_audio.h"

#include <cstdlib>

namespace testing_support::test_audio {

std::string makeWithSox(const testing_support::TempDir& dir, const std::string& name,
                        const std::string& soxArguments) {
  const std::string path = dir.file(name);
  std::string arguments = soxArguments;
  for (std::size_t at = arguments.find("%o"); at != std::string::npos; at = arguments.find("%o")) {
    arguments.replace(at, 2, "'" + path + "'");
  }
  const std::string command = "sox -q " + arguments + " 2>/dev/null";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

std::string synthesise(const testing_support::TempDir& dir, const std::string& name,
                       const std::string& effects, int rate) {
  return makeWithSox(dir, name, "-n -r " + std::to_string(rate) + " -c 1 -b 16 %o " + effects);
}

}  // namespace testing_support::test_audio
