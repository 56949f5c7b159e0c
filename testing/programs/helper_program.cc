// A small program for the contract tests of the process runner and the access
// probe, in plain C++ so that it builds for every platform:
//   helper_program record ARG...  writes each ARG on a line of args.txt beside
//                                 itself, two lines to standard error, exits 3
//   helper_program read FILE      reads FILE to its end; exits 0, or 1 when it
//                                 cannot be opened
//   helper_program sleep MS       sleeps MS milliseconds, exits 0

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

std::string besideProgram(const std::string& program, const std::string& name) {
  std::size_t cut = program.find_last_of("/\\");
  return (cut == std::string::npos ? std::string() : program.substr(0, cut + 1)) + name;
}

int record(int argc, char** argv) {
  std::ofstream out(besideProgram(argv[0], "args.txt"), std::ios::binary);
  for (int i = 2; i < argc; ++i) out << argv[i] << '\n';
  std::cerr << "first box\nsecond box\n";
  return 3;
}

int read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 1;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record") return record(argc, argv);
  if (mode == "read" && argc > 2) return read(argv[2]);
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
    return 0;
  }
  std::cerr << "usage: helper_program record ARG... | read FILE | sleep MS\n";
  return 2;
}
