#include <windows.h>  // CreateFileA(), GetFileInformationByHandle(Ex)(), SetFileTime(), RegGetValueA()

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/access_probe.h"
#include "platform/system_error.h"
#include "platform/win32/directory_changes_win32.h"
#include "platform/win32/file_time_win32.h"
#include "platform/win32/folder_listing_win32.h"

namespace platform {
namespace {

// Whether the system keeps last-access times up to date. The setting's low bit
// set (1, or 3 where the system manages it) means it does not; a missing value
// means it does.
bool lastAccessUpdatesSwitchedOff() {
  DWORD value = 0;
  DWORD size = sizeof value;
  LSTATUS rc = RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                            "NtfsDisableLastAccessUpdate", RRF_RT_REG_DWORD, nullptr, &value, &size);
  return rc == ERROR_SUCCESS && (value & 1) != 0;
}

// The file system of the volume that holds path ("NTFS", "FAT32", ...); empty
// when the system does not say.
std::string fileSystemOf(const std::string& path) {
  char volume[MAX_PATH + 1] = {};
  char name[MAX_PATH + 1] = {};
  if (!GetVolumePathNameA(path.c_str(), volume, sizeof volume)) return std::string();
  if (!GetVolumeInformationA(volume, nullptr, 0, nullptr, nullptr, nullptr, name, sizeof name)) return std::string();
  return name;
}

// What keeps the reads of the files in dir from being seen, in one line; empty
// when nothing does.
std::string accessTimeRuleOf(const std::string& dir) {
  std::string system = fileSystemOf(dir);
  if (system == "FAT" || system == "FAT32") {
    return dir + " is on a " + system + " volume, which keeps the day of the last access only: a trigger there is "
                 "seen once a day at most; put BaseMonitorDir on an NTFS volume";
  }
  if (lastAccessUpdatesSwitchedOff()) {
    return "last-access updates are switched off on this computer (NtfsDisableLastAccessUpdate), so no trigger read "
           "in " + dir + " is seen: run fsutil behavior set disablelastaccess 0 as administrator, then restart the "
           "computer";
  }
  return std::string();
}

// How often a wait between two passes asks the triggers for their times.
constexpr DWORD kTriggerLookMs = 15;

// Whether dir is on a network drive (a mapped drive or a share's path), where
// the system tells nothing of what other computers do.
bool onNetworkDrive(const std::string& dir) {
  if (dir.rfind("\\\\", 0) == 0) return true;
  char volume[MAX_PATH + 1] = {};
  if (!GetVolumePathNameA(dir.c_str(), volume, sizeof volume)) return false;
  return GetDriveTypeA(volume) == DRIVE_REMOTE;
}

// A mark that changes with the file's identity (volume, file index), its
// attributes and its write and change times, which reads leave alone.
std::uint64_t changeMarkOf(const FILE_BASIC_INFO& times, const BY_HANDLE_FILE_INFORMATION& identity) {
  std::uint64_t mark = 1469598103934665603u;
  for (std::uint64_t part :
       {static_cast<std::uint64_t>(identity.dwVolumeSerialNumber),
        static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32 | identity.nFileIndexLow,
        static_cast<std::uint64_t>(times.LastWriteTime.QuadPart), static_cast<std::uint64_t>(times.ChangeTime.QuadPart),
        static_cast<std::uint64_t>(times.FileAttributes)}) {
    mark = (mark ^ part) * 1099511628211u;
  }
  return mark;
}

// The file's last-access time and change mark read through a handle opened for
// reading and shared for reading and writing; nothing is read from the file.
Result probeThroughHandle(const std::string& path, ProbedFile* probed) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemErrorResult(static_cast<int>(GetLastError()));
  FILE_BASIC_INFO times{};
  BY_HANDLE_FILE_INFORMATION identity{};
  bool read = GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) &&
              GetFileInformationByHandle(file, &identity);
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!read) return systemErrorResult(static_cast<int>(error));
  FILETIME lastAccess{static_cast<DWORD>(times.LastAccessTime.LowPart),
                      static_cast<DWORD>(times.LastAccessTime.HighPart)};
  probed->accessSeconds = secondsOfFileTime(lastAccess);
  probed->changeMark = changeMarkOf(times, identity);
  return Result::success();
}

// A handle kept open on a trigger between passes, and the times it gave.
struct TriggerLook {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool found = false;
  FILE_BASIC_INFO times{};
};

// What the probe knows of one file: what its folder said of it at the last
// listing, and what the file's handle gave when the folder said the same.
struct KnownFile {
  ListedFile listed;
  unsigned listedPass = 0;
  ListedFile probedAs;
  ProbedFile probed;
  bool hasProbe = false;
  // Its times are also asked of the file itself at each probe.
  bool closely = false;
  // What a query by name gave in a pass over a few files, and what the handle
  // gave then.
  ListedFile queried;
  ProbedFile queriedProbe;
  bool hasQueried = false;
};

// The files of one folder by name, and the pass of its last listing.
struct KnownFolder {
  std::unordered_map<std::string, KnownFile> files;
  unsigned listedPass = 0;
  bool listable = true;
};

// The system gives no notice of reads: each watched folder's change reports
// (its own entries) name the files written, made, moved, given times or
// attributes, and on NTFS those whose new last-access time it writes (under
// Wine none); the triggers (watched closely) are named at every
// takeAccessedFiles besides, so that the loop looks at them at every pass; every
// file is asked at the passes over every file. On a network drive, and for a
// folder without reports, every pass asks every file: the reads of other
// computers show nowhere else. Opening each file costs several
// calls into the system per file; instead each pass lists each folder once,
// which gives every file's times, attributes and file number, and a file's
// handle is opened only when its folder tells something new of it (a read, a
// write, a time set, another file under the name). The handle's answer, which
// depends on nothing the folder does not tell, is kept and given again while
// the folder says the same. Before the first pass, and for a folder that
// cannot be listed, every probe opens the file.
class Win32AccessProbe : public AccessProbe {
 public:
  // The first directory is BaseMonitorDir: its volume's rule is told.
  bool watchDirectory(const std::string& dir) override {
    if (!ruleTold_) {
      ruleTold_ = true;
      addNotice(accessTimeRuleOf(dir));
    }
    if (onNetworkDrive(dir)) {
      everyFile_ = true;
      if (!networkTold_) {
        networkTold_ = true;
        addNotice(dir + " is on a network drive, where reads by other computers show only in the files' access "
                        "times: every pass probes every file");
      }
      return false;
    }
    if (!watchedDirs_.insert(dir).second) return !everyFile_;
    auto watch = std::make_unique<DirectoryChanges>();
    if (DWORD error = watch->start(dir)) {
      everyFile_ = true;
      if (!failureTold_) {
        failureTold_ = true;
        addNotice("Change notifications unavailable for " + dir + " (" + systemErrorText(static_cast<int>(error)) +
                  "): every pass probes every file");
      }
      return false;
    }
    watches_.push_back(std::move(watch));
    if (!reportsTold_) {
      reportsTold_ = true;
      addNotice("Windows reports no reads: a trigger playlist read in " + dir + " is seen by its times, "
                "looked at every " + std::to_string(kTriggerLookMs) + " ms, a read of another file there at the next "
                "pass over every file (AccessTimeFullPassInterval); writes, new and moved files are reported at once");
    }
    return true;
  }

  // What the system reported so far is dropped.
  void discardEvents() override {
    drain();
    reported_.clear();
    dropped_ = false;
  }
  void beginPass(bool everyFile) override {
    few_ = !everyFile;
    if (everyFile) {
      ++pass_;
      closeTriggerHandles();
    }
  }
  ~Win32AccessProbe() override { closeTriggerHandles(); }

  void watchClosely(const std::string& path) override {
    std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return;
    folders_[path.substr(0, slash)].files[path.substr(slash + 1)].closely = true;
    if (std::find(closely_.begin(), closely_.end(), path) == closely_.end()) closely_.push_back(path);
  }

  bool takeAccessedFiles(std::vector<std::string>* paths) override {
    drain();
    paths->clear();
    bool complete = !everyFile_ && !dropped_;
    dropped_ = false;
    // A trigger reported may be another file now: its handle is opened again.
    for (std::size_t i = 0; i < looks_.size() && i < closely_.size(); ++i) {
      bool named = std::find(reported_.begin(), reported_.end(), closely_[i]) != reported_.end();
      if (named && looks_[i].handle != INVALID_HANDLE_VALUE) {
        CloseHandle(looks_[i].handle);
        looks_[i].handle = INVALID_HANDLE_VALUE;
      }
    }
    if (complete) {
      paths->swap(reported_);
      paths->insert(paths->end(), closely_.begin(), closely_.end());
    }
    reported_.clear();
    return complete;
  }
  bool pollsClosely() const override { return true; }

  // Between two passes the triggers are asked for their times every
  // kTriggerLookMs through a handle kept open on each (one that may read only
  // attributes, so that it is in no one's way; under Wine such a query asks
  // nothing of the Wine server); a change ends the wait, so that a trigger's
  // read is seen within that time rather than the poll interval.
  WaitResult waitForAccess(StopEvent& stop, std::uint32_t timeoutMs) override {
    if (everyFile_ || closely_.empty()) return stop.wait(timeoutMs);
    looks_.resize(closely_.size());
    for (std::size_t i = 0; i < closely_.size(); ++i) looks_[i].found = lookAt(closely_[i], &looks_[i]);
    DWORD start = GetTickCount();
    for (;;) {
      DWORD spent = GetTickCount() - start;
      if (spent >= timeoutMs) return WaitResult::kTimedOut;
      DWORD slice = timeoutMs - spent < kTriggerLookMs ? timeoutMs - spent : kTriggerLookMs;
      WaitResult result = stop.wait(slice);
      if (result != WaitResult::kTimedOut) return result;
      for (std::size_t i = 0; i < closely_.size(); ++i) {
        TriggerLook now;
        now.handle = looks_[i].handle;
        if (!looks_[i].found || !lookAt(closely_[i], &now)) continue;
        if (!sameTimes(now.times, looks_[i].times)) return WaitResult::kTimedOut;
      }
    }
  }

  Result probeFile(const std::string& path, ProbedFile* probed) override {
    if (few_ && pass_ != 0) return probeAlone(path, probed);
    KnownFile* known = pass_ == 0 ? nullptr : knownFile(path);
    ListedFile seen;
    bool told = known != nullptr && whatIsKnown(path, *known, &seen);
    if (told && known->hasProbe && known->probedAs == seen) {
      *probed = known->probed;
      return Result::success();
    }
    Result result = probeThroughHandle(path, probed);
    if (known != nullptr) {
      known->hasProbe = told && result.ok();
      known->probed = *probed;
      known->probedAs = seen;
    }
    return result;
  }

  // NTFS moves a last-access time only when it is over an hour older than the
  // access, and a file system of the host under Wine only when it is older than
  // the last write: set back before both.
  Result rearmAccessTime(const std::string& path) override {
    forget(path);
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemErrorResult(static_cast<int>(GetLastError()));
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    bool set = GetFileTime(file, nullptr, &lastAccess, &lastWrite) != 0;
    if (set) {
      std::time_t access = secondsOfFileTime(lastAccess);
      std::time_t back = accessTimeToRearm(secondsOfFileTime(lastWrite), access);
      FILETIME time{};
      if (access > back && fileTimeOfSeconds(back, &time)) set = SetFileTime(file, nullptr, &time, nullptr) != 0;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!set) return systemErrorResult(static_cast<int>(error));
    return Result::success();
  }

  std::string takeNotice() override {
    if (notices_.empty()) return std::string();
    std::string notice = std::move(notices_.front());
    notices_.erase(notices_.begin());
    return notice;
  }

 private:
  // The file at path as its folder showed it in this pass (the folder listed
  // now if it was not yet); null when the folder cannot be listed or does not
  // show the file.
  KnownFile* knownFile(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return nullptr;
    dir_.assign(path, 0, slash);
    name_.assign(path, slash + 1, std::string::npos);
    if (folder_ == nullptr || dir_ != folderDir_) {
      folder_ = &folders_[dir_];
      folderDir_ = dir_;
    }
    if (folder_->listable && folder_->listedPass != pass_) list(*folder_, dir_);
    if (!folder_->listable) return nullptr;
    auto found = folder_->files.find(name_);
    if (found == folder_->files.end() || found->second.listedPass != pass_) return nullptr;
    return &found->second;
  }

  // What the folder told of the file in this pass; for a file watched closely,
  // with the times and attributes the file itself gives now (a query by name
  // that opens nothing for reading): NTFS keeps a file's last access in memory
  // and may write it to the folder's entry only later. false when the file
  // cannot be asked.
  static bool whatIsKnown(const std::string& path, const KnownFile& known, ListedFile* seen) {
    *seen = known.listed;
    return !known.closely || queryByName(path, seen);
  }

  // In a pass over a few files (the triggers at every pass), listing their
  // folders would cost more than the files: each is asked for its times by
  // name, which opens nothing, and opened only when they moved since.
  Result probeAlone(const std::string& path, ProbedFile* probed) {
    KnownFile* known = nullptr;
    ListedFile seen;
    bool queried = false;
    std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) {
      known = &folders_[path.substr(0, slash)].files[path.substr(slash + 1)];
      queried = queryByName(path, &seen);
      if (queried && known->hasQueried && known->queried == seen) {
        *probed = known->queriedProbe;
        return Result::success();
      }
    }
    Result result = probeThroughHandle(path, probed);
    if (known != nullptr) {
      known->hasQueried = queried && result.ok();
      known->queried = seen;
      known->queriedProbe = *probed;
    }
    return result;
  }

  // The times of the trigger at path through look->handle, opened first when
  // it is not open; false when it cannot be opened or asked.
  static bool lookAt(const std::string& path, TriggerLook* look) {
    if (look->handle == INVALID_HANDLE_VALUE) {
      look->handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
      if (look->handle == INVALID_HANDLE_VALUE) return false;
    }
    return GetFileInformationByHandleEx(look->handle, FileBasicInfo, &look->times, sizeof look->times) != 0;
  }

  static bool sameTimes(const FILE_BASIC_INFO& a, const FILE_BASIC_INFO& b) {
    return a.LastAccessTime.QuadPart == b.LastAccessTime.QuadPart &&
           a.LastWriteTime.QuadPart == b.LastWriteTime.QuadPart && a.ChangeTime.QuadPart == b.ChangeTime.QuadPart &&
           a.FileAttributes == b.FileAttributes;
  }

  // The handles kept on the triggers are closed, so that the next wait opens
  // the files under those names now (another file may have taken a name).
  void closeTriggerHandles() {
    for (TriggerLook& look : looks_) {
      if (look.handle != INVALID_HANDLE_VALUE) CloseHandle(look.handle);
      look.handle = INVALID_HANDLE_VALUE;
    }
  }

  // The times, size and attributes of the file at path, asked by name.
  static bool queryByName(const std::string& path, ListedFile* seen) {
    WIN32_FILE_ATTRIBUTE_DATA now{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now)) return false;
    seen->lastAccess = quadOf(now.ftLastAccessTime);
    seen->lastWrite = quadOf(now.ftLastWriteTime);
    seen->size = static_cast<std::int64_t>(static_cast<std::uint64_t>(now.nFileSizeHigh) << 32 | now.nFileSizeLow);
    seen->attributes = now.dwFileAttributes;
    return true;
  }

  static std::int64_t quadOf(const FILETIME& time) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
  }

  // A folder that cannot be listed once is not listed again: its files are
  // probed one by one.
  void list(KnownFolder& folder, const std::string& dir) {
    folder.listedPass = pass_;
    unsigned pass = pass_;
    DWORD error = listFolder(dir, &buffer_, [&folder, pass](const std::string& name, const ListedFile& listed) {
      KnownFile& file = folder.files[name];
      file.listed = listed;
      file.listedPass = pass;
    });
    if (error != 0) folder.listable = false;
  }

  // The next probe of path opens it.
  void forget(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return;
    auto folder = folders_.find(path.substr(0, slash));
    if (folder == folders_.end()) return;
    auto file = folder->second.files.find(path.substr(slash + 1));
    if (file == folder->second.files.end()) return;
    file->second.hasProbe = false;
    file->second.hasQueried = false;
  }

  // Takes the reports that came into reported_. A watch whose reports ended
  // (its folder removed or moved) is given up: every pass then probes every
  // file.
  void drain() {
    for (std::size_t i = 0; i < watches_.size();) {
      bool overflowed = false;
      DWORD error = watches_[i]->take(&reported_, &overflowed);
      if (overflowed && !overflowTold_) {
        overflowTold_ = true;
        addNotice("Change notifications were dropped by the system (too many at once): every file is probed at "
                  "once, and again whenever that happens");
      }
      dropped_ = dropped_ || overflowed;
      if (error == 0) {
        ++i;
        continue;
      }
      everyFile_ = true;
      if (!lossTold_) {
        lossTold_ = true;
        addNotice("Change notifications ended for " + watches_[i]->dir() + " (" +
                  systemErrorText(static_cast<int>(error)) +
                  "): every pass probes every file; restart to watch again");
      }
      watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  void addNotice(std::string notice) {
    if (!notice.empty()) notices_.push_back(std::move(notice));
  }

  std::vector<std::string> notices_;
  bool ruleTold_ = false;
  bool networkTold_ = false;
  bool reportsTold_ = false;
  bool failureTold_ = false;
  bool overflowTold_ = false;
  bool lossTold_ = false;
  // A folder is on a network drive or has no reports: every pass probes every
  // file.
  bool everyFile_ = false;
  std::set<std::string> watchedDirs_;
  std::vector<std::unique_ptr<DirectoryChanges>> watches_;
  // Each trigger's handle, and what it showed at the start of the wait under way.
  std::vector<TriggerLook> looks_;
  // Files reported since the last take, and whether reports were dropped.
  std::vector<std::string> reported_;
  bool dropped_ = false;
  // The triggers, in the order first named.
  std::vector<std::string> closely_;
  // The pass under way probes a few files only.
  bool few_ = false;
  // 0 until the first pass begins.
  unsigned pass_ = 0;
  std::unordered_map<std::string, KnownFolder> folders_;
  // The folder of the last probe, and its path.
  KnownFolder* folder_ = nullptr;
  std::string folderDir_;
  std::string dir_;
  std::string name_;
  std::vector<DWORD> buffer_;
};

}  // namespace

std::unique_ptr<AccessProbe> createAccessProbe() { return std::make_unique<Win32AccessProbe>(); }

}  // namespace platform
