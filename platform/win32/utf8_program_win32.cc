#include <windows.h>   // GetCommandLineW(), GetModuleFileNameW(), SetConsoleOutputCP(), WideCharToMultiByte()
#include <shellapi.h>  // CommandLineToArgvW()

#include <cwchar>

#include "platform/utf8_program.h"

namespace platform {
namespace {

std::string utf8Of(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

// With -1 as length the size counts the closing zero: "ab" gives 3 and a string of 2. A size of 1
// is an empty text, 0 a failed conversion.
std::wstring wideOf(const char* text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], size);
  return wide;
}

}  // namespace

// The parameters are ignored in favour of the wide command line; the loop starts at 1 to leave out
// the program's name.
std::vector<std::string> utf8Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8Of(wide[i], static_cast<int>(std::wcslen(wide[i]))));
  LocalFree(wide);
  return args;
}

std::string utf8ExecutablePath() {
  // Long paths are allowed; a cut path is no path, so the buffer grows until the
  // whole name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A cut name returns the full buffer size, so only a smaller length is whole. From 260 the
    // buffer doubles up to 33280, the last try.
    if (length < buffer.size()) return utf8Of(buffer.data(), static_cast<int>(length));
    if (buffer.size() >= 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool utf8Environment(const char* name, std::string* value) {
  std::wstring wideName = wideOf(name);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return false;
  std::wstring text(size, L'\0');
  // A successful call need not reset the last error, and an old one would make an empty value look
  // unset.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), &text[0], size);
  // 0 is also the length of an empty value.
  if (length >= size || (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)) return false;
  *value = utf8Of(text.data(), static_cast<int>(length));
  return true;
}

void useUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

std::string nativeTextFromUtf8(const std::string& utf8, bool* exact) {
  if (exact != nullptr) *exact = true;
  std::wstring wide = wideOf(utf8.c_str());
  if (wide.empty()) return std::string();
  int length = static_cast<int>(wide.size());
  BOOL lacked = FALSE;
  int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), length, &text[0], size, nullptr, &lacked);
  if (exact != nullptr) *exact = !lacked;
  return text;
}

std::string utf8FromNativeText(const std::string& native) {
  int length = static_cast<int>(native.size());
  int size = MultiByteToWideChar(CP_ACP, 0, native.data(), length, nullptr, 0);
  if (size <= 0) return std::string();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, native.data(), length, &wide[0], size);
  return utf8Of(wide.c_str(), size);
}

}  // namespace platform
