// A generator for the Windows tests that floods its standard error: given the
// job file as its one argument, as the watcher starts a generator, it writes
// 25,000 numbered lines to standard error and the word "not mixable" into the
// result file that the job's fourth line names. Plain C++, so that it builds for
// every platform.

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kLines = 25000;

// The job's fourth line without its line end; empty when there is none.
std::string resultPathOf(const char* jobPath) {
  std::ifstream job(jobPath, std::ios::binary);
  std::string line;
  for (int i = 0; i < 4 && std::getline(job, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: chatty_generator JOB-FILE\n", stderr);
    return 2;
  }
  for (int i = 1; i <= kLines; ++i) std::fprintf(stderr, "%d: the generator says this again\n", i);
  std::ofstream result(resultPathOf(argv[1]), std::ios::binary);
  result << "not mixable\r\n";
  return result ? 0 : 1;
}
