/*
 * Carries the generator's outcome to the watcher as a single word on a line, and turns that text
 * back into a word. Reading accepts more than writing produces: a lone LF, no line end, or further
 * lines.
 */
#include "generator/result_file.h"

#include "core/ascii.h"
#include "platform/file_system.h"

namespace generator {

const char GeneratorResultFile[] = "plresult.txt";

const char kResultSuccess[] = "success";
const char kResultNotMixable[] = "not mixable";
const char kResultNotFound[] = "not found";

namespace {
constexpr std::size_t kMaxResultWord = 254;
}

std::string formatResultFile(const std::string& word) { return word + "\r\n"; }

platform::Result writeResultFile(platform::FileSystem& files, const std::string& path,
                                 const std::string& word) {
  return files.writeFile(path, formatResultFile(word));
}

std::string resultWordOf(const std::string& text) {
  std::size_t lf = text.find('\n');
  std::string line = text.substr(0, lf);
  // A CR without an LF after it stays in the word, so "success\r" is not success.
  if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
  // Cut after the CR is dropped, so the line end never counts towards the 254.
  if (line.size() > kMaxResultWord) line.resize(kMaxResultWord);
  return line;
}

platform::Result readResultWord(platform::FileSystem& files, const std::string& path, std::string* word) {
  // Cleared first, so a failed read leaves no earlier word behind.
  word->clear();
  std::string text;
  platform::Result read = files.readFile(path, &text);
  if (read) *word = resultWordOf(text);
  return read;
}

bool isSuccessResult(const std::string& word) {
  return core::equalsIgnoringAsciiCase(word, kResultSuccess);
}

}  // namespace generator
