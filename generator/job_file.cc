#include "generator/job_file.h"

#include "platform/file_system.h"

namespace generator {

const char GeneratorJobFile[] = "pl.txt";

namespace {

// Reads the line that begins at *pos into line and moves *pos past its end.
// false when *pos is already at the end of the text: there is no line to read.
bool readLine(const std::string& text, std::size_t* pos, std::string* line) {
  if (*pos >= text.size()) return false;
  std::size_t cr = text.find('\r', *pos);
  std::size_t end = cr == std::string::npos ? text.size() : cr;
  *line = text.substr(*pos, end - *pos);
  *pos = end;
  if (*pos < text.size()) ++*pos;  // the CR
  if (cr != std::string::npos && *pos < text.size() && text[*pos] == '\n') ++*pos;
  return true;
}

}  // namespace

std::string formatGeneratorJob(const GeneratorJob& job) {
  return job.basis + "\r\n" + job.matchName + "\r\n" + job.playlistPath + "\r\n" +
         job.resultPath + "\r\n";
}

Status parseGeneratorJob(const std::string& text, GeneratorJob* job) {
  std::string* fields[] = {&job->basis, &job->matchName, &job->playlistPath, &job->resultPath};
  std::size_t pos = 0;
  for (std::string* field : fields) {
    if (!readLine(text, &pos, field)) {
      return Status::failure(kErrorPastEndOfFile, "Input past end of file");
    }
  }
  return Status::success();
}

platform::Result writeGeneratorJobFile(platform::FileSystem& files, const std::string& path,
                                       const GeneratorJob& job) {
  return files.writeFile(path, formatGeneratorJob(job));
}

Status readGeneratorJobFile(platform::FileSystem& files, const std::string& path,
                            GeneratorJob* job) {
  platform::Result opened = files.canOpenForReading(path);
  if (!opened) return Status::failure(kErrorCannotOpenFile, opened.reason);
  std::string text;
  platform::Result read = files.readFile(path, &text);
  if (!read) return Status::failure(kErrorCannotReadFile, read.reason);
  return parseGeneratorJob(text, job);
}

}  // namespace generator
