#include <cstdlib>

#include "platform/program.h"
#include "platform/utf8_program.h"

namespace platform {

// File names and text on this system are bytes, by convention UTF-8: they pass
// as they are.

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string utf8ExecutablePath() { return executablePath(); }

bool utf8Environment(const char* name, std::string* value) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  *value = text;
  return true;
}

void useUtf8Console() {}

std::string nativeTextFromUtf8(const std::string& utf8, bool* exact) {
  if (exact != nullptr) *exact = true;
  return utf8;
}

std::string utf8FromNativeText(const std::string& native) { return native; }

}  // namespace platform
