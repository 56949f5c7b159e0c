#include <windows.h>  // CreateFileW(), ReadDirectoryChangesW(), WaitForMultipleObjects(), GetDriveTypeW()

#include <memory>
#include <vector>

#include "platform/folder_watch.h"
#include "platform/system_error.h"
#include "platform/win32/waitable_event.h"

namespace platform {
namespace {

// How often a wait looks at a stop event that cannot be waited on beside the folders.
constexpr DWORD kStopLookMs = 100;
constexpr DWORD kBufferBytes = 64 * 1024;  // the most a share's notifications may fill
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

std::wstring wideOf(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

std::string utf8Of(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

Result lastError() { return systemErrorResult(static_cast<int>(GetLastError())); }

// Whether folder lies on another machine: a UNC path or a mapped network drive.
bool onTheNetwork(const std::wstring& folder) {
  if (folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') && (folder[1] == L'\\' || folder[1] == L'/')) {
    return true;
  }
  if (folder.size() < 2 || folder[1] != L':') return false;
  std::wstring drive = folder.substr(0, 2) + L"\\";
  return GetDriveTypeW(drive.c_str()) == DRIVE_REMOTE;
}

// One followed folder: its handle, and the read of its changes under way.
struct Tree {
  std::string folder;  // UTF-8, without a closing separator
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  std::unique_ptr<DWORD[]> buffer{new DWORD[kBufferBytes / sizeof(DWORD)]};

  ~Tree() {
    if (handle != INVALID_HANDLE_VALUE) {
      CancelIo(handle);
      DWORD ignored = 0;
      GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
      CloseHandle(handle);
    }
    if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
  }
  bool readNext() {
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(handle, buffer.get(), kBufferBytes, TRUE, kChanges, nullptr, &overlapped,
                                 nullptr) != 0;
  }
};

class Win32FolderWatch : public FolderWatch {
 public:
  Result watchTree(const std::string& folder) override {
    const std::wstring wide = wideOf(folder);
    if (onTheNetwork(wide)) {
      return Result::failure(Outcome::kFailed,
                             folder + " is on a network share, whose changes made elsewhere are not all reported");
    }
    auto tree = std::make_unique<Tree>();
    tree->folder = folder;
    while (!tree->folder.empty() && (tree->folder.back() == '\\' || tree->folder.back() == '/')) tree->folder.pop_back();
    tree->handle = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (tree->handle == INVALID_HANDLE_VALUE) return lastError();
    tree->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!tree->overlapped.hEvent || !tree->readNext()) return lastError();
    trees_.push_back(std::move(tree));
    return Result::success();
  }

  Result wait(std::uint32_t timeoutMs, StopEvent& stop, FolderChanges* changes) override {
    const auto* waitable = dynamic_cast<const WaitableEvent*>(&stop);
    std::vector<HANDLE> handles;
    for (const auto& tree : trees_) handles.push_back(tree->overlapped.hEvent);
    if (waitable) handles.push_back(static_cast<HANDLE>(waitable->waitHandle()));
    DWORD limit = timeoutMs == kWaitForever ? INFINITE : timeoutMs;
    if (!waitable) limit = limit == INFINITE ? kStopLookMs : (limit < kStopLookMs ? limit : kStopLookMs);
    if (handles.empty()) return stop.wait(limit) == WaitResult::kFailed ? lastError() : Result::success();
    const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, limit);
    if (woken == WAIT_FAILED) return lastError();
    for (auto& tree : trees_) take(*tree, changes);
    return Result::success();
  }

 private:
  // The changes of tree that have come, if any, and the next read.
  void take(Tree& tree, FolderChanges* changes) {
    DWORD bytes = 0;
    if (!GetOverlappedResult(tree.handle, &tree.overlapped, &bytes, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return;
      changes->lost = true;  // the folder is gone or cannot be read: look again
    } else if (bytes == 0) {
      changes->lost = true;  // more changes than the buffer holds
    } else {
      const char* at = reinterpret_cast<const char*>(tree.buffer.get());
      for (;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
        const std::string name = utf8Of(info->FileName, static_cast<int>(info->FileNameLength / sizeof(wchar_t)));
        changes->paths.push_back(tree.folder + "\\" + name);
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
    if (!tree.readNext()) changes->lost = true;
  }

  std::vector<std::unique_ptr<Tree>> trees_;
};

}  // namespace

std::unique_ptr<FolderWatch> createFolderWatch() { return std::make_unique<Win32FolderWatch>(); }

}  // namespace platform
