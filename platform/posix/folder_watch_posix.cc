/*
 * Reports changes in a folder tree through inotify, which watches single folders, so each folder
 * below gets a watch of its own. watchTree() sets the watches; wait() polls for events beside the
 * stop event, turns them into paths and starts watching folders that appear. Both use folders_ to
 * get from a watch descriptor to its path and change it without a lock, so calls on one object
 * must not overlap. When events may have been missed, the changes are marked as lost.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>       // NAME_MAX
#include <linux/magic.h>  // NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, ...
#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>      // statfs()
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "platform/folder_watch.h"
#include "platform/posix/pollable_event.h"
#include "platform/system_error.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The last three are options, not events: links are not followed, anything but a folder is
// refused, and files already unlinked but still open stay silent.
constexpr std::uint32_t kTreeEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
    IN_DONT_FOLLOW | IN_ONLYDIR | IN_EXCL_UNLINK;
// How often a wait looks at a stop event that poll() cannot wait on.
constexpr unsigned kStopLookMs = 100;

struct NetworkKind {
  long magic;
  const char* name;
};
// File systems whose changes made by other machines reach no inotify watch.
constexpr NetworkKind kNetworkKinds[] = {
    {NFS_SUPER_MAGIC, "NFS"},     {SMB_SUPER_MAGIC, "SMB"}, {static_cast<long>(0xFF534D42), "CIFS"},
    {static_cast<long>(0xFE534D42), "SMB2"}, {0x65735546, "FUSE"},     {CODA_SUPER_MAGIC, "Coda"},
    {AFS_SUPER_MAGIC, "AFS"},     {V9FS_MAGIC, "9P"},       {0x00c36400, "Ceph"},
};

// The name of the network file system folder lies on; empty when it is local.
std::string networkKindOf(const std::string& folder) {
  struct statfs info {};
  // A folder that cannot be examined counts as local.
  if (statfs(folder.c_str(), &info) != 0) return "";
  for (const NetworkKind& kind : kNetworkKinds) {
    // Both sides are cast to long, so that 0xFF534D42 also matches where long has 32 bits and the
    // value turns negative.
    if (static_cast<long>(info.f_type) == kind.magic) return kind.name;
  }
  return "";
}

std::string maxUserWatches() {
  std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
  std::string value;
  file >> value;
  return value.empty() ? "?" : value;
}

class InotifyFolderWatch : public FolderWatch {
 public:
  // fd_ is declared before initError_ and so is set first; in the other order errno would be read
  // before the call. initError_ means something only while fd_ is negative.
  InotifyFolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), initError_(errno) {}
  ~InotifyFolderWatch() override {
    if (fd_ >= 0) close(fd_);
  }

  Result watchTree(const std::string& folder) override {
    if (fd_ < 0) return failure(initError_);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
      return Result::failure(error ? Outcome::kFailed : Outcome::kNotFound, folder + ": no such folder");
    }
    // inotify accepts such a folder without an error, so it has to be refused here.
    const std::string network = networkKindOf(folder);
    if (!network.empty()) {
      return Result::failure(Outcome::kFailed, folder + " is on a network file system (" + network +
                                                   "), whose changes made elsewhere are not reported");
    }
    std::vector<int> added;
    Result result = addTree(folder, &added);
    if (!result) {
      // Only watches new in this call are undone; those of an earlier watchTree() on an
      // overlapping tree stay.
      for (int wd : added) forget(wd, true);
    }
    return result;
  }

  // Success covers a change, a time-out and a set stop event alike, so the caller looks at changes
  // and stop itself. New paths are added to what changes already holds.
  Result wait(std::uint32_t timeoutMs, StopEvent& stop, FolderChanges* changes) override {
    // Without inotify the time is still spent waiting on stop, so a caller's loop does not spin.
    if (fd_ < 0) return stop.wait(timeoutMs) == WaitResult::kFailed ? failure(EINVAL) : Result::success();
    const auto* pollable = dynamic_cast<const PollableEvent*>(&stop);
    pollfd fds[2] = {{fd_, POLLIN, 0}, {pollable ? pollable->readableDescriptor() : -1, POLLIN, 0}};
    unsigned left = timeoutMs;
    // A wait of 5000 ms then returns after about 100 ms even without a change, and the caller
    // checks stop and calls again.
    if (pollable == nullptr) left = std::min<unsigned>(left, kStopLookMs);
    if (pollForReading(fds, pollable ? 2 : 1, left) < 0) return failure(errno);
    // Any bit counts, not just POLLIN, so that an error state reaches read() in drain() and is
    // reported.
    return fds[0].revents != 0 ? drain(changes) : Result::success();
  }

 private:
  Result failure(int error) const {
    Result result = systemErrorResult(error);
    if (error == EMFILE) result.reason += "; raise fs.inotify.max_user_instances";
    return result;
  }

  // Watches folder and every folder below it; added gets the new watches.
  Result addTree(const std::string& folder, std::vector<int>* added) {
    // The watch comes before the listing: an entry made in between shows up as an event, in the
    // listing or in both, whereas the other order could miss it.
    Result result = addOne(folder, added);
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; result && !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      // Links to folders are left out, as they could lead outside the tree or back into it.
      if (it->is_directory(error) && !it->is_symlink(error)) result = addOne(it->path().string(), added);
    }
    if (result && error && error != std::errc::no_such_file_or_directory) {
      return Result::failure(Outcome::kFailed, folder + ": " + error.message());
    }
    return result;
  }

  Result addOne(const std::string& folder, std::vector<int>* added) {
    const int wd = inotify_add_watch(fd_, folder.c_str(), kTreeEvents);
    if (wd < 0 && (errno == ENOENT || errno == ENOTDIR)) return Result::success();  // gone meanwhile
    if (wd < 0 && errno == ENOSPC) {
      return Result::failure(Outcome::kFailed, "the system's limit of " + maxUserWatches() +
                                                   " folder watches is reached at " + folder +
                                                   "; raise fs.inotify.max_user_watches");
    }
    if (wd < 0) return Result::failure(Outcome::kFailed, folder + ": " + systemErrorText(errno));
    // For a folder already watched the kernel returns the same descriptor, which must not count as
    // new or a rollback would drop the older watch.
    if (folders_.count(wd) == 0 && added) added->push_back(wd);
    // Overwriting matters after a move within the tree: the descriptor stays the same, and the
    // path is brought up to date here.
    folders_[wd] = folder;
    return Result::success();
  }

  // remove is false when the kernel has already dropped the watch itself.
  void forget(int wd, bool remove) {
    if (remove) inotify_rm_watch(fd_, wd);
    folders_.erase(wd);
  }

  Result drain(FolderChanges* changes) {
    // Room for 64 events with the longest name; a buffer too small for the next event would make
    // read() fail. The alignment is needed for the cast below.
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      const ssize_t length = read(fd_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      // The descriptor does not block, so EAGAIN means the queue is empty, the normal end.
      if (length < 0 && errno == EAGAIN) return Result::success();
      if (length <= 0) return failure(length < 0 ? errno : EIO);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        take(*event, changes);
        // Events vary in size: len counts the name with its padding and is 0 when there is no
        // name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void take(const inotify_event& event, FolderChanges* changes) {
    // This event carries no valid watch descriptor, so the lookup below would discard it
    // unnoticed.
    if (event.mask & IN_Q_OVERFLOW) {
      changes->lost = true;
      return;
    }
    auto folder = folders_.find(event.wd);
    // Events may still be queued for a watch that forget() has removed.
    if (folder == folders_.end()) return;
    if (event.mask & IN_IGNORED) return forget(event.wd, false);
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) return;  // its parent tells
    const std::string path = folder->second + "/" + event.name;
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
      // Followed from now on, with what is already below it.
      std::vector<int> added;
      // Watches set before the failure stay, so part of the new folder may still be reported.
      if (!addTree(path, &added)) changes->lost = true;
    }
    // Paths may repeat: one new file can bring a create, a modify and a close event.
    changes->paths.push_back(path);
  }

  int fd_;
  int initError_;
  std::unordered_map<int, std::string> folders_;  // watch descriptor: its folder
};

}  // namespace

// Creation does not report an inotify failure; the first watchTree() does.
std::unique_ptr<FolderWatch> createFolderWatch() { return std::make_unique<InotifyFolderWatch>(); }

}  // namespace platform
