#include <windows.h>  // CreateFileW(), ReadFile(), GetFileSizeEx(), MultiByteToWideChar()

#include <algorithm>

#include "platform/read_only_file.h"
#include "platform/system_error.h"

namespace platform {
namespace {

std::wstring wideOf(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

Result lastError() { return systemErrorResult(static_cast<int>(GetLastError())); }

class Win32ReadOnlyFile : public ReadOnlyFile {
 public:
  Win32ReadOnlyFile(HANDLE handle, std::int64_t size) : handle_(handle), size_(size) {}
  ~Win32ReadOnlyFile() override { CloseHandle(handle_); }
  Win32ReadOnlyFile(const Win32ReadOnlyFile&) = delete;
  Win32ReadOnlyFile& operator=(const Win32ReadOnlyFile&) = delete;

  std::int64_t size() const override { return size_; }

  std::int64_t readAt(std::int64_t offset, char* buffer, std::int64_t length) override {
    std::int64_t done = 0;
    while (done < length) {
      // The offset goes with each read, so the handle's own position is never used.
      OVERLAPPED at{};
      const std::uint64_t from = static_cast<std::uint64_t>(offset + done);
      at.Offset = static_cast<DWORD>(from & 0xffffffffu);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      const DWORD chunk = static_cast<DWORD>(std::min<std::int64_t>(length - done, 1 << 30));
      DWORD read = 0;
      if (!ReadFile(handle_, buffer + done, chunk, &read, &at)) return GetLastError() == ERROR_HANDLE_EOF ? done : -1;
      if (read == 0) break;
      done += read;
    }
    return done;
  }

 private:
  const HANDLE handle_;
  const std::int64_t size_;
};

}  // namespace

Result openReadOnlyFile(const std::string& path, std::unique_ptr<ReadOnlyFile>* file) {
  file->reset();
  // Other programs may read, write, rename and delete the file meanwhile.
  const HANDLE handle = CreateFileW(wideOf(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  Result opened;
  LARGE_INTEGER size{};
  if (GetFileType(handle) != FILE_TYPE_DISK) opened = Result::failure(Outcome::kFailed, "not a regular file");
  else if (!GetFileSizeEx(handle, &size)) opened = lastError();
  if (!opened) {
    CloseHandle(handle);
    return opened;
  }
  *file = std::make_unique<Win32ReadOnlyFile>(handle, static_cast<std::int64_t>(size.QuadPart));
  return Result::success();
}

}  // namespace platform
