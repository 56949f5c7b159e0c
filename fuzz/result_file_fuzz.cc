// The result file as the watcher reads it after a generator run. Properties: the
// word is the first line without its line end, at most 254 characters; only
// "success" in any letter case counts as success; every word the generator writes
// reads back as written.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ascii.h"
#include "fuzz/fuzz_check.h"
#include "generator/result_file.h"
#include "testing/fake_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  testing_support::FakeFileSystem files;
  files.files["/var/lib/sentrel/plresult.txt"] = text;
  std::string word;
  fuzz::check(static_cast<bool>(generator::readResultWord(files, "/var/lib/sentrel/plresult.txt", &word)),
              "a result file that is there can be read");

  fuzz::check(word.size() <= 254, "the word has at most 254 characters");
  fuzz::check(word.find('\n') == std::string::npos, "the word ends at the first line feed");
  fuzz::check(text.compare(0, word.size(), word) == 0, "the word is the beginning of the file");
  std::string rest = text.substr(word.size());
  fuzz::check(word.size() == 254 || rest.empty() || rest[0] == '\n' || rest.compare(0, 2, "\r\n") == 0,
              "a word shorter than 254 characters ends at the line end or the end of the file");
  fuzz::check(generator::isSuccessResult(word) == (core::asciiLowered(word) == "success"),
              "only \"success\", in any letter case, is success");

  // What the generator writes reads back the same: its three words, and this one.
  for (const std::string& written : {std::string(generator::kResultSuccess), std::string(generator::kResultNotMixable),
                                     std::string(generator::kResultNotFound), word}) {
    if (fuzz::holdsLineBreak(written)) continue;
    fuzz::check(static_cast<bool>(generator::writeResultFile(files, "/tmp/plresult.txt", written)),
                "the result file is written");
    std::string back;
    generator::readResultWord(files, "/tmp/plresult.txt", &back);
    fuzz::check(back == written, "a written result word reads back the same");
  }
  return 0;
}
