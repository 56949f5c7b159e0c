#include "platform/posix/lock_holder_posix.h"

#include <dirent.h>         // opendir(), readdir()
#include <pwd.h>            // getpwuid_r()
#include <sys/stat.h>       // fstat(), stat()
#include <sys/sysmacros.h>  // major(), minor()

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {
namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string userName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "uid " + std::to_string(uid);
  }
  return found->pw_name;
}

// "process 1234 (sentrel, user sentrel)": the program's name and its user as far
// as /proc shows them (not at all for another user's process under hidepid).
std::string describeProcess(long pid) {
  std::string dir = "/proc/" + std::to_string(pid);
  std::string name = fileText(dir + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  struct stat info {};
  std::vector<std::string> parts;
  if (!name.empty()) parts.push_back(name);
  if (stat(dir.c_str(), &info) == 0) parts.push_back("user " + userName(info.st_uid));
  std::string text = "process " + std::to_string(pid);
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? " (" : ", ") + parts[i];
  return parts.empty() ? text : text + ")";
}

// A holder's line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0
// EOF", the device in hex; a waiter's line has "->" after the number.
struct FlockLine {
  long pid = 0;
  unsigned major = 0, minor = 0;
  unsigned long inode = 0;
};

std::vector<FlockLine> flockLines(const std::string& procLocks) {
  std::vector<FlockLine> found;
  std::istringstream lines(procLocks);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, file;
    FlockLine lock;
    if (!(words >> number >> kind) || kind != "FLOCK") continue;
    if (!(words >> mode >> access >> lock.pid >> file)) continue;
    char end = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%lu%c", &lock.major, &lock.minor, &lock.inode, &end) != 3) continue;
    if (lock.pid > 0) found.push_back(lock);
  }
  return found;
}

// Whether process pid has the file of info open (as far as /proc lets this
// process see its descriptors).
bool hasOpen(long pid, const struct stat& info) {
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(dir.c_str());
  if (fds == nullptr) return false;
  bool open = false;
  while (dirent* entry = readdir(fds)) {
    struct stat file {};
    if (entry->d_name[0] == '.' || stat((dir + "/" + entry->d_name).c_str(), &file) != 0) continue;
    open = open || (file.st_dev == info.st_dev && file.st_ino == info.st_ino);
  }
  closedir(fds);
  return open;
}

}  // namespace

long flockHolderPid(const std::string& procLocks, unsigned major, unsigned minor, unsigned long inode) {
  for (const FlockLine& lock : flockLines(procLocks)) {
    if (lock.major == major && lock.minor == minor && lock.inode == inode) return lock.pid;
  }
  return 0;
}

std::vector<long> flockHoldersOfInode(const std::string& procLocks, unsigned long inode) {
  std::vector<long> pids;
  for (const FlockLine& lock : flockLines(procLocks)) {
    if (lock.inode == inode) pids.push_back(lock.pid);
  }
  return pids;
}

std::string flockHolderOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::string();
  std::string locks = fileText("/proc/locks");
  long pid = flockHolderPid(locks, major(info.st_dev), minor(info.st_dev), info.st_ino);
  for (long candidate : pid > 0 ? std::vector<long>() : flockHoldersOfInode(locks, info.st_ino)) {
    if (hasOpen(candidate, info)) {
      pid = candidate;
      break;
    }
  }
  return pid > 0 ? describeProcess(pid) : std::string();
}

}  // namespace platform
