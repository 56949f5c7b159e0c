/*
 * Keeps the play queue, the playing state, the message display and the request record of the
 * simulated player. The public methods lock mutex_ and the private helpers do not, so helpers must
 * be called with the lock held and must not call a public method, as the mutex is not recursive.
 * Playback starts in startCurrent(), reached from play() and from the play, next and prev
 * commands. A song that cannot be read is reported through error_ in the status block, not through
 * the reply line.
 */
#include "tools/atsim/player.h"

#include <cstdlib>

#include "core/ascii.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tools/atsim/playlist.h"
#include "tools/atsim/shares.h"
#include "tools/atsim/unc_path.h"

namespace atsim {
namespace {

const char kSuccess[] = "Error 0 - Success";
const char kUnknownCommand[] = "Error 1 - Unknown command";
const char kFileNotFound[] = "Error 2 - File not found";
const char kQueueEmpty[] = "Error 3 - Queue is empty";
const char kUnknownType[] = "Error 4 - Unknown type";

// Drops the last extension: "please wait.wav" gives "please wait". A name whose only dot comes
// first, such as ".mp3", stays whole.
std::string titleOf(const std::string& unc) {
  std::string name = uncBaseName(unc);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// \\HOST\SHARE of a UNC path: where the song comes from.
std::string sourceOf(const std::string& unc) {
  std::vector<std::string> parts = uncComponents(unc);
  if (unc.compare(0, 2, "\\\\") != 0 || parts.size() < 2) return std::string();
  return "\\\\" + parts[0] + "\\" + parts[1];
}

}  // namespace

// The player streams the song: it opens the file and reads it, so the PC sees
// the access just as it would from the real device.
void Player::startCurrent() {
  // Callers make sure that index_ is inside the queue. The path is copied, so the status can still
  // name the song after the queue is cleared.
  current_ = queue_[index_];
  state_ = State::kPlaying;
  bytesRead_ = 0;
  std::string local = shares_.localPath(current_);
  std::string content;
  // The state remains kPlaying with 0 bytes read when the song is unmapped or unreadable; only
  // error_ tells the difference.
  if (local.empty()) {
    error_ = "Not on a mapped share: " + current_;
  } else if (!files_.readFile(local, &content)) {
    error_ = "Cannot open " + current_;
  } else {
    error_.clear();
    bytesRead_ = content.size();
  }
}

// On failure *entries is untouched and error_ is set, so callers can return before they change the
// queue.
bool Player::readPlaylist(const std::string& unc, std::vector<std::string>* entries) {
  std::string local = shares_.localPath(unc);
  std::string content;
  if (local.empty() || !files_.readFile(local, &content)) {
    error_ = "Cannot open playlist " + unc;
    return false;
  }
  *entries = playlistEntries(content, unc);
  return true;
}

std::string Player::resolveName(const std::string& file) const {
  std::string unc = normalizeUnc(file);
  // A path starting with two backslashes is taken as it is, without checking that it exists;
  // anything else is searched for by name in the shares, and an empty result means not found.
  if (unc.compare(0, 2, "\\\\") == 0) return unc;
  return shares_.findFile(file);
}

std::string Player::command(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string cmd = core::asciiLowered(name);
  if (cmd == "stop") {
    state_ = State::kStopped;
  } else if (cmd == "pause") {
    if (state_ == State::kPlaying) state_ = State::kPaused;
  } else if (cmd == "clear") {
    queue_.clear();
    index_ = 0;
    state_ = State::kStopped;
  } else if (cmd == "play") {
    // Resuming does not open the file again, so bytesRead_ stays. When already playing, the
    // command falls through to startCurrent() and starts the song over.
    if (state_ == State::kPaused) {
      state_ = State::kPlaying;
    } else if (queue_.empty()) {
      return kQueueEmpty;
    } else {
      startCurrent();
    }
  } else if (cmd == "next" || cmd == "prev") {
    if (queue_.empty()) return kQueueEmpty;
    bool next = cmd == "next";
    // index_ is compared with 0 before any subtraction because it is unsigned and would wrap. With
    // two songs and index_ 1, next finds 2 >= 2 and stops; index_ stays 1, so a later play starts
    // the second song again.
    if (next ? index_ + 1 >= queue_.size() : index_ == 0) {
      state_ = State::kStopped;  // past either end of the queue the player stops
    } else {
      index_ = next ? index_ + 1 : index_ - 1;
      startCurrent();
    }
  } else {
    return kUnknownCommand;
  }
  return kSuccess;
}

std::string Player::queueFile(const std::string& type, const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string kind = core::asciiLowered(type);
  // The type is checked first, so an unknown one leaves error_ as it was.
  if (kind != "list" && kind != "file" && kind != "song") return kUnknownType;
  std::string unc = resolveName(file);
  if (unc.empty()) {
    error_ = "Not found in the shares: " + file;
    return kFileNotFound;
  }
  if (kind != "list") {
    queue_.push_back(unc);
    return kSuccess;
  }
  std::vector<std::string> entries;
  if (!readPlaylist(unc, &entries)) return kFileNotFound;
  // Queueing only appends: the state and index_ do not change, and nothing starts until a play
  // command.
  queue_.insert(queue_.end(), entries.begin(), entries.end());
  return kSuccess;
}

std::string Player::setMessage(const std::string& line1, const std::string& line2, const std::string& timeout) {
  std::lock_guard<std::mutex> lock(mutex_);
  line1_ = line1;
  line2_ = line2;
  timeout_ = timeout;
  messageTick_ = clock_.ticks();
  ++messages_;
  return kSuccess;
}

std::string Player::play(const std::string& unc) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string path = normalizeUnc(unc);
  std::vector<std::string> entries{path};
  // The playlist is read before the queue is replaced, so an unreadable one leaves the old queue,
  // song and state in place.
  if (hasExtension(path, ".m3u") && !readPlaylist(path, &entries)) return kFileNotFound;
  queue_ = entries;
  index_ = 0;
  // A playlist without entries still replaces the queue, leaving it empty and the player stopped.
  if (queue_.empty()) {
    state_ = State::kStopped;
    return kQueueEmpty;
  }
  startCurrent();
  return kSuccess;
}

std::string Player::stateName() const {
  switch (state_) {
    case State::kPlaying:
      return "Playing";
    case State::kPaused:
      return "Paused";
    default:
      return "Stopped";
  }
}

std::string Player::status() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = "[Status]\r\n";
  auto field = [&](const char* name, const std::string& value) { text += std::string(name) + "=" + value + "\r\n"; };
  field("State", stateName());
  field("QueueLen", std::to_string(queue_.size()));
  field("CurrIndex", std::to_string(index_));
  field("Title", titleOf(current_));
  field("Artist", "");
  field("Album", "");
  field("Genre", "");
  field("Source", sourceOf(current_));
  field("SourceID", current_);
  field("BytesRead", std::to_string(bytesRead_));
  field("Error", error_);
  return text + "[End Status]\r\n";
}

std::string Player::display() {
  std::lock_guard<std::mutex> lock(mutex_);
  bool shown = messages_ > 0;
  if (shown && !timeout_.empty()) {
    long seconds = std::strtol(timeout_.c_str(), nullptr, 10);
    // Ticks are milliseconds here: with a timeout of "3" the message shows at 2999 ticks and is
    // gone at 3000. Text that is not a number reads as 0, which hides the message at once.
    shown = static_cast<std::int64_t>(clock_.ticks() - messageTick_) < static_cast<std::int64_t>(seconds) * 1000;
  }
  return "Line1=" + line1_ + "\nLine2=" + line2_ + "\nTimeout=" + timeout_ + "\nShown=" + (shown ? "1" : "0") +
         "\nMessages=" + std::to_string(messages_) + "\n";
}

std::string Player::queue() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  // The mark follows index_ alone, so the first entry carries it even before anything has played.
  for (std::size_t i = 0; i < queue_.size(); ++i) text += (i == index_ ? "* " : "  ") + queue_[i] + "\n";
  return text;
}

void Player::recordRequest(const std::string& raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_ += raw;
}

std::string Player::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void Player::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

}  // namespace atsim
