#include <sys/inotify.h>  // inotify_init1(), inotify_add_watch(), inotify_event
#include <sys/stat.h>     // stat()
#include <time.h>         // clock_gettime(), time()
#include <unistd.h>       // read(), close(), geteuid(), getegid(), getgroups()

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/access_probe.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Opens only: IN_ACCESS also comes with every read of a file being streamed
// (every pass would see a new time) and with every change of the access time
// through utimensat, which is no access at all. Deletions and moves away end
// what was known of a name, so that what is kept stays bounded by the files
// that exist.
constexpr std::uint32_t kWatchedEvents = IN_OPEN | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

// Whether the effective ids may read a file of this kind and mode, judged from the
// mode bits alone so that no extra system call (and no open) is needed.
class ReadPermission {
 public:
  ReadPermission() : euid_(geteuid()), egid_(getegid()) {
    int count = getgroups(0, nullptr);
    if (count > 0) {
      groups_.resize(static_cast<std::size_t>(count));
      count = getgroups(count, groups_.data());
      groups_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
  }

  /// 0 when a file of this kind and mode may be read, else the error code an
  /// open would give.
  int refusal(const struct stat& info) const {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (euid_ == 0) return 0;  // the superuser reads every file
    return allowsByMode(info) ? 0 : EACCES;
  }

 private:
  bool allowsByMode(const struct stat& info) const {
    if (info.st_uid == euid_) return (info.st_mode & S_IRUSR) != 0;
    if (inGroup(info.st_gid)) return (info.st_mode & S_IRGRP) != 0;
    return (info.st_mode & S_IROTH) != 0;
  }

  bool inGroup(gid_t gid) const {
    return gid == egid_ || std::find(groups_.begin(), groups_.end(), gid) != groups_.end();
  }

  uid_t euid_;
  gid_t egid_;
  std::vector<gid_t> groups_;
};

// Events are read at a probe only when the last reading is at least this old: a
// read that finds nothing costs a third of the stat itself, and an open is
// then seen at most this much later.
constexpr std::uint64_t kDrainPeriodNs = 1000000;

std::uint64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// The access time from stat, raised to the last open that inotify reported for
// the file. Events are read without blocking (see kDrainPeriodNs) and stamped
// with the wall-clock second in which they were read.
class InotifyAccessProbe : public AccessProbe {
 public:
  InotifyAccessProbe() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) fallBack("", errno);
  }
  ~InotifyAccessProbe() override {
    if (fd_ >= 0) close(fd_);
  }
  InotifyAccessProbe(const InotifyAccessProbe&) = delete;
  InotifyAccessProbe& operator=(const InotifyAccessProbe&) = delete;

  bool watchDirectory(const std::string& dir) override {
    if (fd_ < 0) return false;
    int wd = inotify_add_watch(fd_, dir.c_str(), kWatchedEvents);
    if (wd < 0) {
      fallBack(dir, errno);
      return false;
    }
    // The same directory reached under two names gets one watch and both names.
    std::vector<std::string>& names = directories_[wd];
    if (std::find(names.begin(), names.end(), dir) == names.end()) names.push_back(dir);
    return true;
  }

  void discardEvents() override {
    drain();
    lastOpened_.clear();
  }

  Result lastAccessTime(const std::string& path, std::time_t* seconds) override {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return systemErrorResult(errno);
    if (int refused = permission_.refusal(info)) return systemErrorResult(refused);
    std::time_t latest = info.st_atime;
    std::uint64_t now = monotonicNs();
    if (now - lastDrainNs_ >= kDrainPeriodNs) {
      drain();
      lastDrainNs_ = now;
    }
    if (!lastOpened_.empty()) {
      auto opened = lastOpened_.find(path);
      if (opened != lastOpened_.end() && opened->second > latest) latest = opened->second;
    }
    *seconds = latest;
    return Result::success();
  }

  std::string takeNotice() override {
    std::string notice;
    notice.swap(notice_);
    return notice;
  }

 private:
  // Keeps the first failure as the notice; dir is empty when the notification
  // service itself could not be had.
  void fallBack(const std::string& dir, int error) {
    if (noticeGiven_) return;
    noticeGiven_ = true;
    notice_ = "Open notifications unavailable" + (dir.empty() ? std::string() : " for " + dir) + " (" +
              systemErrorText(error) + "): accesses are seen through access times only";
  }

  void drain() {
    if (fd_ < 0 || directories_.empty()) return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      std::time_t now = std::time(nullptr);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        record(*event, now);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void record(const inotify_event& event, std::time_t now) {
    if ((event.mask & IN_IGNORED) != 0) {
      directories_.erase(event.wd);
      return;
    }
    // Opens of the directory itself or of a subdirectory are not file accesses.
    if (event.len == 0 || (event.mask & IN_ISDIR) != 0) return;
    auto names = directories_.find(event.wd);
    if (names == directories_.end()) return;
    bool gone = (event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
    for (const std::string& dir : names->second) {
      std::string path = dir + '/' + event.name;
      if (gone) {
        lastOpened_.erase(path);
      } else {
        lastOpened_[path] = now;
      }
    }
  }

  int fd_;
  ReadPermission permission_;
  std::unordered_map<int, std::vector<std::string>> directories_;
  std::unordered_map<std::string, std::time_t> lastOpened_;
  std::uint64_t lastDrainNs_ = 0;
  std::string notice_;
  bool noticeGiven_ = false;
};

}  // namespace

std::unique_ptr<AccessProbe> createAccessProbe() { return std::make_unique<InotifyAccessProbe>(); }

}  // namespace platform
