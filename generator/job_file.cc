#include "generator/job_file.h"

#include <utility>

#include "platform/file_system.h"

namespace generator {

const char GeneratorJobFile[] = "pl.txt";

namespace {

// Reads the line that begins at *pos into line and moves *pos past its end: a
// CR LF, a CR or an LF, so that a job typed by hand with LF line ends reads the
// same. false when *pos is already at the end of the text: there is no line.
bool readLine(const std::string& text, std::size_t* pos, std::string* line) {
  if (*pos >= text.size()) return false;
  std::size_t end = text.find_first_of("\r\n", *pos);
  if (end == std::string::npos) end = text.size();
  *line = text.substr(*pos, end - *pos);
  *pos = end;
  if (*pos >= text.size()) return true;
  bool cr = text[*pos] == '\r';
  ++*pos;  // the CR or the LF
  if (cr && *pos < text.size() && text[*pos] == '\n') ++*pos;
  return true;
}

// The first field that holds a CR or an LF, which would split the job's lines:
// its name, or null when there is none.
const char* fieldWithLineBreak(const GeneratorJob& job) {
  const std::pair<const char*, const std::string*> fields[] = {{"basis", &job.basis},
                                                               {"song path", &job.matchName},
                                                               {"playlist path", &job.playlistPath},
                                                               {"result path", &job.resultPath}};
  for (const auto& field : fields) {
    if (field.second->find_first_of("\r\n") != std::string::npos) return field.first;
  }
  return nullptr;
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
  if (const char* field = fieldWithLineBreak(job)) {
    return platform::Result::failure(platform::Outcome::kFailed,
                                     std::string("its ") + field + " holds a line break, which would split its lines");
  }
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
