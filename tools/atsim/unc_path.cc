/*
 * Splits and rebuilds UNC paths purely as text, without looking at the disk. normalizeUnc builds
 * on uncComponents and writes backslashes only, the one separator that uncFolder and uncBaseName
 * look for, so paths with "/" must be normalized before those two.
 */
#include "tools/atsim/unc_path.h"

#include "core/ascii.h"

namespace atsim {

std::vector<std::string> uncComponents(const std::string& unc) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : unc) {
    if (c == '\\' || c == '/') {
      // Skipping empty parts makes leading, doubled and trailing separators vanish.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string normalizeUnc(const std::string& path) {
  bool unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  std::vector<std::string> kept;
  for (const std::string& part : uncComponents(path)) {
    if (part == ".") continue;
    // ".." never climbs above \\HOST\SHARE.
    if (part == "..") {
      // In a relative path a ".." with nothing before it is dropped, so "..\a" becomes "a"; join
      // it to its folder first.
      if (kept.size() > (unc ? 2u : 0u)) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string result = unc ? "\\\\" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) result += (i == 0 ? "" : "\\") + kept[i];
  return result;
}

std::string uncFolder(const std::string& path) {
  std::size_t last = path.find_last_of('\\');
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string uncBaseName(const std::string& path) {
  std::size_t last = path.find_last_of('\\');
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool hasExtension(const std::string& name, const std::string& extension) {
  // The length check comes first because the unsigned subtraction would wrap for a shorter name.
  return name.size() >= extension.size() &&
         core::equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
}

}  // namespace atsim
