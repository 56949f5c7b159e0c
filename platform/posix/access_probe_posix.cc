#include <poll.h>         // pollfd, POLLIN
#include <sys/inotify.h>  // inotify_init1(), inotify_add_watch(), inotify_rm_watch(), inotify_event
#include <linux/magic.h>  // NFS_SUPER_MAGIC, ...
#include <fcntl.h>        // AT_FDCWD
#include <sys/stat.h>     // stat(), utimensat()
#include <sys/statvfs.h>  // statvfs(), ST_NOATIME, ST_RELATIME
#include <sys/vfs.h>      // statfs()
#include <time.h>         // clock_gettime(), time()
#include <unistd.h>       // read(), close(), geteuid(), getegid(), getgroups()

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/access_probe.h"
#include "platform/posix/pollable_event.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Every event after which the probe's answer for a file may differ: opens for
// reading (the stamp), reads and times set directly (the access time), writes
// and attributes (the change mark), and a name that now stands for another file
// or none. Only opens for reading stamp a file: a read comes with every chunk of
// a file being streamed (each pass would see a new time), and utimensat changes
// the access time without any access. An open is known to be for reading at its
// first read or at a close without writing; an open for writing ends with a
// close after writing.
constexpr std::uint32_t kWatchedEvents = IN_OPEN | IN_ACCESS | IN_ATTRIB | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE |
                                         IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;
// A new file under a name, or none: what was known of the name's opens ends, so
// that what is kept stays bounded by the files that exist.
constexpr std::uint32_t kNameChanged = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The watched directory itself went away from its name.
constexpr std::uint32_t kDirectoryGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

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

// Waits that cannot watch the stop event's descriptor look at the event this
// often.
constexpr std::uint32_t kStopLookMs = 10;

// File systems whose files other machines read without this one being told: on
// them only the access times, probed at every pass, show those reads.
bool servesOtherMachines(const struct statfs& info) {
  switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case V9FS_MAGIC:
      return true;
    default:
      return false;
  }
}

// A file system in user space may be a network's (sshfs, rclone): it is both
// watched, for this machine's opens, and probed at every pass, for the reads of
// the network's other clients.
constexpr unsigned long kFuseMagic = 0x65735546;

// What the mount's options mean for access times, once per mount, for a
// directory whose files are judged by their access times: empty when nothing
// is to be said.
std::string accessTimeRuleOf(const std::string& dir, const struct statvfs& mount) {
  if ((mount.f_flag & ST_NOATIME) != 0) {
    return dir + " is on a file system mounted noatime: reads leave access times as they are, so a trigger read "
                 "there is not seen; mount it with relatime";
  }
  if ((mount.f_flag & ST_RELATIME) != 0) {
    return dir + " is on a file system mounted relatime: a read moves an access time only while that is older "
                 "than the file's last write, so the watcher sets a trigger's access time back after each read";
  }
  return std::string();
}

// What the user can do about a failure to set up notifications.
std::string remedyFor(int error) {
  if (error == ENOSPC) return "; raise fs.inotify.max_user_watches";
  if (error == EMFILE) return "; raise fs.inotify.max_user_instances";
  return "";
}

// A mark that changes with the file's identity (device, inode) and its status
// change time, which writes, attribute and time changes and renames move but
// reads do not.
std::uint64_t changeMarkOf(const struct stat& info) {
  std::uint64_t mark = 1469598103934665603u;
  for (std::uint64_t part : {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                             static_cast<std::uint64_t>(info.st_ctim.tv_sec),
                             static_cast<std::uint64_t>(info.st_ctim.tv_nsec)}) {
    mark = (mark ^ part) * 1099511628211u;
  }
  return mark;
}

// The access time from stat, raised to the last open that inotify reported for
// the file. Events are read without blocking (see kDrainPeriodNs) and stamped
// with the wall-clock second in which they were read; the names they carry are
// kept until takeAccessedFiles() hands them out.
class InotifyAccessProbe : public AccessProbe {
 public:
  InotifyAccessProbe() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) cannotWatch("", errno);
  }
  ~InotifyAccessProbe() override {
    if (fd_ >= 0) close(fd_);
  }
  InotifyAccessProbe(const InotifyAccessProbe&) = delete;
  InotifyAccessProbe& operator=(const InotifyAccessProbe&) = delete;

  bool watchDirectory(const std::string& dir) override {
    struct statfs kind {};
    bool known = statfs(dir.c_str(), &kind) == 0;
    if (fd_ < 0 || (known && servesOtherMachines(kind))) {
      if (fd_ >= 0) cannotWatch(dir, "a network file system: reads from other machines are not reported");
      noteAccessTimeRule(dir);
      return false;
    }
    int wd = inotify_add_watch(fd_, dir.c_str(), kWatchedEvents);
    if (wd < 0) {
      cannotWatch(dir, errno);
      noteAccessTimeRule(dir);
      return false;
    }
    // The same directory reached under two names gets one watch and both names.
    std::vector<std::string>& names = directories_[wd];
    if (std::find(names.begin(), names.end(), dir) == names.end()) names.push_back(dir);
    if (known && static_cast<unsigned long>(kind.f_type) == kFuseMagic) {
      cannotWatch(dir, "a file system in user space, maybe a network's: reads from other machines are not reported");
      noteAccessTimeRule(dir);
      return false;
    }
    notified_.insert(dir);
    return true;
  }

  Result rearmAccessTime(const std::string& path) override {
    std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && notified_.count(path.substr(0, slash)) > 0) return Result::success();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return systemErrorResult(errno);
    std::time_t back = accessTimeToRearm(info.st_mtime, info.st_atime);
    if (info.st_atime <= back) return Result::success();
    timespec times[2] = {{back, 0}, {0, UTIME_OMIT}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return systemErrorResult(errno);
    return Result::success();
  }

  void discardEvents() override {
    drain(false);
    lastOpened_.clear();
    pendingOpens_.clear();
    accessed_.clear();
    dropped_ = false;
    urgent_ = false;
  }

  Result probeFile(const std::string& path, ProbedFile* file) override {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return systemErrorResult(errno);
    if (int refused = permission_.refusal(info)) return systemErrorResult(refused);
    std::time_t latest = info.st_atime;
    if (monotonicNs() - lastDrainNs_ >= kDrainPeriodNs) drain();
    if (!lastOpened_.empty()) {
      auto opened = lastOpened_.find(path);
      if (opened != lastOpened_.end() && opened->second > latest) latest = opened->second;
    }
    file->accessSeconds = latest;
    file->changeMark = changeMarkOf(info);
    return Result::success();
  }

  std::string takeNotice() override {
    if (notices_.empty()) return std::string();
    std::string notice = std::move(notices_.front());
    notices_.erase(notices_.begin());
    return notice;
  }

  bool takeAccessedFiles(std::vector<std::string>* paths) override {
    paths->clear();
    drain();
    bool complete = fd_ >= 0 && !everyFile_ && !dropped_;
    if (complete) paths->assign(accessed_.begin(), accessed_.end());
    accessed_.clear();
    dropped_ = false;
    urgent_ = false;
    return complete;
  }

  WaitResult waitForAccess(StopEvent& stop, std::uint32_t timeoutMs) override {
    if (fd_ < 0 || directories_.empty()) return stop.wait(timeoutMs);
    const auto* pollable = dynamic_cast<const PollableEvent*>(&stop);
    std::uint64_t start = monotonicNs();
    for (;;) {
      drain();
      std::uint64_t spentMs = (monotonicNs() - start) / 1000000u;
      if (urgent_ || spentMs >= timeoutMs) {
        return stop.wait(0) == WaitResult::kSignalled ? WaitResult::kSignalled : WaitResult::kTimedOut;
      }
      auto left = static_cast<unsigned>(timeoutMs - spentMs);
      pollfd fds[2] = {{fd_, POLLIN, 0}, {pollable ? pollable->readableDescriptor() : -1, POLLIN, 0}};
      if (pollable == nullptr) left = std::min<unsigned>(left, kStopLookMs);
      if (pollForReading(fds, pollable ? 2 : 1, left) < 0) return WaitResult::kFailed;
      if (pollable ? fds[1].revents != 0 : stop.wait(0) == WaitResult::kSignalled) return WaitResult::kSignalled;
    }
  }

 private:
  // dir is empty when the notification service itself could not be had. Only
  // the first failure is told: the consequence is the same for all.
  void cannotWatch(const std::string& dir, int error) { cannotWatch(dir, systemErrorText(error) + remedyFor(error)); }
  void cannotWatch(const std::string& dir, const std::string& why) {
    everyFile_ = true;
    if (failureTold_) return;
    failureTold_ = true;
    notices_.push_back("Access notifications unavailable" + (dir.empty() ? std::string() : " for " + dir) + " (" +
                       why + "): every pass probes every file");
  }

  // For a directory whose files are judged by their access times.
  void noteAccessTimeRule(const std::string& dir) {
    struct stat info {};
    struct statvfs mount {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (statvfs(dir.c_str(), &mount) != 0 || !mountsTold_.insert(mount.f_fsid).second) return;
    std::string rule = accessTimeRuleOf(dir, mount);
    if (!rule.empty()) notices_.push_back(rule);
  }

  void lostWatch(int wd) {
    everyFile_ = true;
    urgent_ = true;
    auto names = directories_.find(wd);
    if (names == directories_.end()) return;
    if (!lossTold_) {
      lossTold_ = true;
      notices_.push_back("Access notifications ended for " + names->second.front() +
                         " (removed, moved or unmounted): every pass probes every file; restart to watch again");
    }
    for (const std::string& name : names->second) notified_.erase(name);
    // A moved directory would go on reporting under its old names.
    inotify_rm_watch(fd_, wd);
    directories_.erase(names);
  }

  // forFiles false: only what concerns the watches themselves is kept.
  void drain(bool forFiles = true) {
    lastDrainNs_ = monotonicNs();
    if (fd_ < 0 || directories_.empty()) return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      std::time_t now = std::time(nullptr);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        record(*event, now, forFiles);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void record(const inotify_event& event, std::time_t now, bool forFiles) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      // Reports being discarded are not missed (the watcher's own opens).
      if (!forFiles) return;
      dropped_ = true;
      urgent_ = true;
      if (!overflowTold_) {
        overflowTold_ = true;
        notices_.push_back("Access notifications were dropped by the system (too many at once): every file is "
                           "probed at once, and again whenever that happens");
      }
      return;
    }
    if ((event.mask & (kDirectoryGone | IN_IGNORED)) != 0) {
      lostWatch(event.wd);
      return;
    }
    // Opens of the directory itself or of a subdirectory are not file accesses.
    if (!forFiles || event.len == 0 || (event.mask & IN_ISDIR) != 0) return;
    auto names = directories_.find(event.wd);
    if (names == directories_.end()) return;
    for (const std::string& dir : names->second) recordForFile(dir + '/' + event.name, event.mask, now);
  }

  // An open waits to be known as one for reading. A read through an open file
  // that is no longer new waits for the next pass; anything else that may
  // change the probe's answer asks for a pass at once.
  void recordForFile(std::string path, std::uint32_t mask, std::time_t now) {
    if ((mask & kNameChanged) != 0) {
      lastOpened_.erase(path);
      pendingOpens_.erase(path);
    }
    if ((mask & IN_OPEN) != 0) pendingOpens_.emplace(path, now);
    bool opened = false;
    auto pending = pendingOpens_.find(path);
    if (pending != pendingOpens_.end() && (mask & (IN_ACCESS | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE)) != 0) {
      opened = (mask & IN_CLOSE_WRITE) == 0;
      if (opened) lastOpened_[path] = pending->second;
      pendingOpens_.erase(pending);
    }
    if (mask == IN_OPEN) return;
    if (opened || (mask & ~(IN_ACCESS | IN_CLOSE_NOWRITE)) != 0) urgent_ = true;
    if (opened || (mask & ~IN_CLOSE_NOWRITE) != 0) accessed_.insert(std::move(path));
  }

  int fd_;
  ReadPermission permission_;
  std::unordered_map<int, std::vector<std::string>> directories_;
  // Opens for reading, by the second in which they were learnt of.
  std::unordered_map<std::string, std::time_t> lastOpened_;
  // Directories (as named to watchDirectory) whose files' opens are reported.
  std::unordered_set<std::string> notified_;
  // Mounts (file system ids) whose access-time rule has been told.
  std::unordered_set<unsigned long> mountsTold_;
  // Opens not yet known to be for reading or writing, by the same second.
  std::unordered_map<std::string, std::time_t> pendingOpens_;
  // Files named by events since the last takeAccessedFiles().
  std::unordered_set<std::string> accessed_;
  std::uint64_t lastDrainNs_ = 0;
  std::vector<std::string> notices_;
  bool everyFile_ = false;  // a directory is not (or no longer) watched
  bool dropped_ = false;    // the system dropped events since the last take
  bool urgent_ = false;     // an event that a pass should see at once
  bool failureTold_ = false;
  bool lossTold_ = false;
  bool overflowTold_ = false;
};

}  // namespace

std::unique_ptr<AccessProbe> createAccessProbe() { return std::make_unique<InotifyAccessProbe>(); }

}  // namespace platform
