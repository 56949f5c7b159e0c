// The job file as the generator reads it. Properties: a job that reads has no
// line end inside a field; written again it reads back the same four fields.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "generator/job_file.h"
#include "testing/fake_file_system.h"

namespace {

bool operator==(const generator::GeneratorJob& a, const generator::GeneratorJob& b) {
  return a.basis == b.basis && a.matchName == b.matchName && a.playlistPath == b.playlistPath &&
         a.resultPath == b.resultPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::FakeFileSystem files;
  files.files["/var/lib/sentrel/pl.txt"] = std::string(reinterpret_cast<const char*>(data), size);
  generator::GeneratorJob job;
  if (!generator::readGeneratorJobFile(files, "/var/lib/sentrel/pl.txt", &job).ok) return 0;

  for (const std::string* field : {&job.basis, &job.matchName, &job.playlistPath, &job.resultPath}) {
    fuzz::check(field->find('\r') == std::string::npos, "no field of a job read holds a CR");
  }
  platform::Result written = generator::writeGeneratorJobFile(files, "/tmp/pl.txt", job);
  if (!written) return 0;  // a field the writer cannot carry (a line feed) is refused
  generator::GeneratorJob back;
  fuzz::check(generator::readGeneratorJobFile(files, "/tmp/pl.txt", &back).ok, "a written job reads");
  fuzz::check(back == job, "a written job reads back the same");
  return 0;
}
