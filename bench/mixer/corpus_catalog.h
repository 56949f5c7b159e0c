#pragma once

// Corpora of labelled music for the mixer's benches: the synthetic corpus made by
// bench/analysis/make_corpus.sh, the real one fetched by scripts/fetch-music-corpus.sh,
// each catalogued and analysed by the songlib program.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace bench {

/// Runs a program; its output lines (both streams: the runner hands over standard
/// error) go to lines. true when it exited 0.
inline bool run(const std::string& program, const std::vector<std::string>& args, std::vector<std::string>* lines) {
  std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" 1>&2", program};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {"/bin/sh", shellArgs, [&](const std::string& line) { if (lines) lines->push_back(line); }});
  return result.end == platform::ProcessEnd::kExited && result.exitCode == 0;
}

/// Runs the songlib program on catalog; prints its output when it fails.
inline bool runSonglib(const std::string& catalog, std::vector<std::string> args) {
  args.insert(args.begin(), {"--db", catalog});
  std::vector<std::string> lines;
  bool ok = run(SONGLIB_PROGRAM, args, &lines);
  if (!ok) {
    for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", line.c_str());
  }
  return ok;
}

/// The style of each song of a corpus by its path below the corpus's music folder.
inline std::map<std::string, std::string> readManifest(const std::string& corpus) {
  std::map<std::string, std::string> styles;
  std::ifstream in(corpus + "/manifest.tsv");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string path, style;
    std::getline(fields, path, '\t');
    std::getline(fields, style, '\t');
    if (path.compare(0, 6, "music/") == 0) styles[path.substr(6)] = style;
  }
  return styles;
}

/// The style of a song of a catalog made by buildCatalog(), by its entry path;
/// "?" when the manifest does not name it.
inline std::string styleOf(const std::map<std::string, std::string>& manifest, std::string entryPath) {
  const std::string prefix = "\\\\PC\\music\\";
  std::string rel = entryPath.substr(entryPath.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0);
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  auto found = manifest.find(rel);
  return found == manifest.end() ? "?" : found->second;
}

/// The corpus's songs in a new catalog at catalogPath, scanned and analysed (by jobs
/// workers; 0: the program's own choice). The catalog is made under another name and
/// moved into place once whole, so that a run cut short leaves no half catalog to
/// be taken up again.
inline bool buildCatalog(const std::string& corpus, const std::string& catalogPath, unsigned jobs = 0) {
  std::printf("cataloguing and analysing %s\n", corpus.c_str());
  std::fflush(stdout);
  const std::string partial = catalogPath + ".partial";
  std::remove(partial.c_str());
  std::vector<std::string> analyse = {"analyse"};
  if (jobs > 0) analyse.insert(analyse.end(), {"--jobs", std::to_string(jobs)});
  return runSonglib(partial, {"root", "add", corpus + "/music", "\\\\PC\\music"}) &&
         runSonglib(partial, {"scan"}) && runSonglib(partial, analyse) &&
         std::rename(partial.c_str(), catalogPath.c_str()) == 0;
}

/// The synthetic corpus in folder, made when it is not there yet.
inline bool makeSyntheticCorpus(const std::string& folder, int perStyle) {
  if (std::ifstream(folder + "/manifest.tsv")) return true;
  std::printf("making the synthetic corpus (%d songs per style) in %s\n", perStyle, folder.c_str());
  std::fflush(stdout);
  return run("/bin/bash", {MIXER_CORPUS_SCRIPT, std::to_string(perStyle), folder}, nullptr);
}

/// The folder of the real corpus, fetched into its cache when missing; empty when
/// that failed.
inline std::string realCorpus() {
  std::vector<std::string> lines;
  std::printf("fetching the real corpus when it is not in its cache (%s)\n", MUSIC_CORPUS_SCRIPT);
  std::fflush(stdout);
  if (!run("/bin/bash", {MUSIC_CORPUS_SCRIPT}, &lines) || lines.empty()) {
    for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", line.c_str());
    return std::string();
  }
  return lines.back();
}

}  // namespace bench
