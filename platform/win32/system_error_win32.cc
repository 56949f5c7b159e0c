#include <windows.h>  // FormatMessageA(), ERROR_FILE_NOT_FOUND

#include "platform/system_error.h"

namespace platform {

std::string systemErrorText(int code) {
  char buffer[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                sizeof buffer, nullptr);
  std::string text(buffer, length);
  // The system's texts end with a full stop and a line end; some span lines.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return text;
}

Result systemErrorResult(int code) {
  bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  return Result::failure(missing ? Outcome::kNotFound : Outcome::kFailed, systemErrorText(code));
}

}  // namespace platform
