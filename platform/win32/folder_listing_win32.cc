#include "platform/win32/folder_listing_win32.h"

#include <windows.h>  // CreateFileA(), GetFileInformationByHandleEx(), WideCharToMultiByte()

namespace platform {
namespace {

// The size of one read of the folder: a few hundred entries.
constexpr std::size_t kBufferWords = 16 * 1024;

ListedFile listedFileOf(const FILE_ID_BOTH_DIR_INFO& entry) {
  ListedFile file;
  file.lastAccess = entry.LastAccessTime.QuadPart;
  file.lastWrite = entry.LastWriteTime.QuadPart;
  file.change = entry.ChangeTime.QuadPart;
  file.size = entry.EndOfFile.QuadPart;
  file.fileId = static_cast<std::uint64_t>(entry.FileId.QuadPart);
  file.attributes = entry.FileAttributes;
  return file;
}

// The entry's name in the ANSI code page, into name (reused, so that a listing
// allocates next to nothing).
void ansiNameOf(const FILE_ID_BOTH_DIR_INFO& entry, std::string* name) {
  int characters = static_cast<int>(entry.FileNameLength / sizeof(WCHAR));
  int bytes = WideCharToMultiByte(CP_ACP, 0, entry.FileName, characters, nullptr, 0, nullptr, nullptr);
  name->resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, entry.FileName, characters, &(*name)[0], bytes, nullptr, nullptr);
}

// Calls visit for each file among the entries of one read.
void visitEntries(const std::vector<DWORD>& buffer, std::string* name,
                  const std::function<void(const std::string&, const ListedFile&)>& visit) {
  const char* at = reinterpret_cast<const char*>(buffer.data());
  for (;;) {
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
    if ((entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      ansiNameOf(*entry, name);
      visit(*name, listedFileOf(*entry));
    }
    if (entry->NextEntryOffset == 0) return;
    at += entry->NextEntryOffset;
  }
}

}  // namespace

DWORD listFolder(const std::string& dir, std::vector<DWORD>* buffer,
                 const std::function<void(const std::string& name, const ListedFile& file)>& visit) {
  HANDLE folder = CreateFileA(dir.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return GetLastError();
  if (buffer->size() < kBufferWords) buffer->resize(kBufferWords);
  auto bytes = static_cast<DWORD>(buffer->size() * sizeof(DWORD));
  std::string name;
  // The first read starts at the folder's first entry, whatever came before.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, kind, buffer->data(), bytes)) {
    kind = FileIdBothDirectoryInfo;
    visitEntries(*buffer, &name, visit);
  }
  DWORD error = GetLastError();
  CloseHandle(folder);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

}  // namespace platform
