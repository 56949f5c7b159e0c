/*
 * Keeps one overlapped directory-change request open at a time and turns its completed reports
 * into path names. The start opens the directory and makes the first request; each later take
 * polls without waiting, copies the names out and requests again until nothing more is ready. The
 * request, its event and the buffer are shared by all these steps, and the pending flag tells
 * whether the system may still write to them.
 */
#include "platform/win32/directory_changes_win32.h"

#include <windows.h>  // CreateFileA(), ReadDirectoryChangesW(), GetOverlappedResult(), WideCharToMultiByte()

namespace platform {
namespace {

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_LAST_ACCESS | FILE_NOTIFY_CHANGE_FILE_NAME |
                          FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// A name of the reports (UTF-16) in the ANSI code page, as the paths of the scan.
std::string ansiOf(const wchar_t* name, int characters) {
  // The length is passed explicitly because names in the records have no terminating null; the
  // first call only measures.
  int bytes = WideCharToMultiByte(CP_ACP, 0, name, characters, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, name, characters, &text[0], bytes, nullptr, nullptr);
  return text;
}

}  // namespace

DirectoryChanges::~DirectoryChanges() {
  if (directory_ != INVALID_HANDLE_VALUE) {
    if (pending_) {
      // The system may write to the buffer and the OVERLAPPED until the cancelled request has
      // completed, so wait for that before the members are freed.
      CancelIoEx(directory_, &overlapped_);
      DWORD ignored = 0;
      GetOverlappedResult(directory_, &overlapped_, &ignored, TRUE);
    }
    CloseHandle(directory_);
  }
  if (event_ != nullptr) CloseHandle(event_);
}

DWORD DirectoryChanges::start(const std::string& dir) {
  dir_ = dir;
  event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event_ == nullptr) return GetLastError();
  directory_ = CreateFileA(dir.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  // Handles opened before a failure stay in the members for the destructor to close.
  if (directory_ == INVALID_HANDLE_VALUE) return GetLastError();
  return request();
}

DWORD DirectoryChanges::request() {
  ResetEvent(event_);
  overlapped_ = OVERLAPPED{};
  overlapped_.hEvent = event_;
  auto bytes = static_cast<DWORD>(buffer_.size() * sizeof(DWORD));
  if (!ReadDirectoryChangesW(directory_, buffer_.data(), bytes, FALSE, kFilter, nullptr, &overlapped_, nullptr)) {
    pending_ = false;
    return GetLastError();
  }
  pending_ = true;
  return 0;
}

// Only ever sets overflowed, so the caller must clear it beforehand. After an error that ends the
// reports, further calls return ERROR_INVALID_HANDLE.
DWORD DirectoryChanges::take(std::vector<std::string>* paths, bool* overflowed) {
  if (!pending_) return ERROR_INVALID_HANDLE;
  for (;;) {
    DWORD bytes = 0;
    if (!GetOverlappedResult(directory_, &overlapped_, &bytes, FALSE)) {
      DWORD error = GetLastError();
      if (error == ERROR_IO_INCOMPLETE) return 0;
      pending_ = false;
      if (error != ERROR_NOTIFY_ENUM_DIR) return error;
      *overflowed = true;
    } else if (bytes == 0) {
      *overflowed = true;  // more changes than the buffer held
    } else {
      appendNames(bytes, paths);
    }
    // Only now may the buffer be reused: the names have been copied out.
    if (DWORD error = request()) return error;
  }
}

void DirectoryChanges::appendNames(DWORD bytes, std::vector<std::string>* paths) const {
  const char* at = reinterpret_cast<const char*>(buffer_.data());
  const char* end = at + bytes;
  while (at + sizeof(FILE_NOTIFY_INFORMATION) <= end) {
    const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
    // FileNameLength counts bytes: 16 for "song.mp3" gives 8 characters.
    int characters = static_cast<int>(record->FileNameLength / sizeof(wchar_t));
    paths->push_back(dir_ + '\\' + ansiOf(record->FileName, characters));
    if (record->NextEntryOffset == 0) break;
    at += record->NextEntryOffset;
  }
}

}  // namespace platform
