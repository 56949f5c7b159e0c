#include "platform/posix/lock_holder_posix.h"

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

}  // namespace

long flockHolderPid(const std::string& procLocks, unsigned major, unsigned minor, unsigned long inode) {
  // A line: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device in hex;
  // a waiter's line has "->" after the number.
  std::istringstream lines(procLocks);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(words >> number >> kind) || kind != "FLOCK") continue;
    if (!(words >> mode >> access >> pid >> file)) continue;
    unsigned fileMajor = 0, fileMinor = 0;
    unsigned long fileInode = 0;
    char end = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%lu%c", &fileMajor, &fileMinor, &fileInode, &end) != 3) continue;
    if (fileMajor == major && fileMinor == minor && fileInode == inode && pid > 0) return pid;
  }
  return 0;
}

std::string flockHolderOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::string();
  long pid = flockHolderPid(fileText("/proc/locks"), major(info.st_dev), minor(info.st_dev), info.st_ino);
  return pid > 0 ? describeProcess(pid) : std::string();
}

}  // namespace platform
