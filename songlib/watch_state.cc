/*
 * Turns the watch's state into JSON and back, and keeps it in a file beside the catalog. Writing
 * goes through watchStateJson into writeWatchState, reading through readWatchState into
 * parseWatchState. The two JSON functions must use the same keys, as a key missing on reading
 * silently gives its default.
 */
#include "songlib/watch_state.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "songlib/errors.h"
#include "songlib/utf8_path.h"

namespace songlib {

std::string watchStatePath(const std::string& catalogPath) { return catalogPath + "-watch.json"; }

std::string watchLockName(const std::string& catalogPath) {
  return utf8Text(utf8Path(catalogPath).filename()) + "-watch";
}

std::string watchStateJson(const WatchState& state) {
  nlohmann::ordered_json object = {
      {"phase", state.phase},          {"pid", state.processId},      {"started", state.started},
      {"updated", state.updated},      {"queued", state.queued},      {"to_analyse", state.toAnalyse},
      {"analysed", state.analysed},    {"failed", state.failed},      {"songs_per_minute", state.songsPerMinute},
      {"seconds_left", state.secondsLeft}, {"polled", state.polled},
  };
  return object.dump() + "\n";
}

bool parseWatchState(const std::string& text, WatchState* state) {
  // With exceptions off, bad text gives a discarded value, which is no object.
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object()) return false;
  WatchState read;
  // A missing key gives its default, but a value of the wrong type throws; read is a separate
  // copy, so state is then left as it was.
  try {
    read.phase = object.value("phase", "");
    read.processId = object.value("pid", std::int64_t{0});
    read.started = object.value("started", std::int64_t{0});
    read.updated = object.value("updated", std::int64_t{0});
    read.queued = object.value("queued", std::int64_t{0});
    read.toAnalyse = object.value("to_analyse", std::int64_t{0});
    read.analysed = object.value("analysed", std::int64_t{0});
    read.failed = object.value("failed", std::int64_t{0});
    read.songsPerMinute = object.value("songs_per_minute", 0.0);
    read.secondsLeft = object.value("seconds_left", std::int64_t{0});
    read.polled = object.value("polled", "");
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  *state = read;
  return !state->phase.empty();
}

Status writeWatchState(const std::string& path, const WatchState& state) {
  const std::filesystem::path target = utf8Path(path);
  // Written in full under another name in the same folder, then renamed over the target. The block
  // closes the file first, as Windows does not normally rename an open one.
  std::filesystem::path partial = target;
  partial += ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << watchStateJson(state);
    if (!file.flush()) return Status::failure(kErrorUnreadableFile, path + ".part cannot be written");
  }
  std::error_code error;
  std::filesystem::rename(partial, target, error);
  if (error) return Status::failure(kErrorUnreadableFile, path + ": " + error.message());
  return Status::success();
}

bool readWatchState(const std::string& path, WatchState* state) {
  std::ifstream file(utf8Path(path), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // A file that did not open fails the first test, and an empty one fails in parsing.
  return file && parseWatchState(text.str(), state);
}

}  // namespace songlib
