#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Clock;
class FileSystem;
}  // namespace platform

namespace atsim {

class ShareMap;

/// The simulated player: a play queue of UNC paths, the song now playing, a
/// two-line display and the record of every request received. Each operation
/// returns the one reply line of the player ("Error 0 - Success" and the like,
/// without its line end) or a block of text. Thread-safe.
class Player {
 public:
  Player(const ShareMap& shares, platform::FileSystem& files, platform::Clock& clock)
      : shares_(shares), files_(files), clock_(clock) {}

  /// "play", "stop", "pause", "clear", "next" or "prev".
  std::string command(const std::string& name);
  /// type "list": the playlist named file (a UNC path or a file name found in the
  /// shares) is read and its entries queued; type "file" or "song": file is queued.
  std::string queueFile(const std::string& type, const std::string& file);
  /// Shows the two lines; timeout is the text of the request's parameter, empty
  /// when there was none (the message then stays).
  std::string setMessage(const std::string& line1, const std::string& line2, const std::string& timeout);
  /// The status block, "[Status]" to "[End Status]", CR LF line ends.
  std::string status();

  /// Plays unc at once: a playlist (.m3u) replaces the queue by its entries and
  /// plays the first, any other file replaces the queue by itself.
  std::string play(const std::string& unc);
  /// The last message with its time-out and whether it is still shown.
  std::string display();
  /// The queue, one UNC path a line, the current one marked with "*".
  std::string queue();

  void recordRequest(const std::string& raw);
  /// Every request received, byte for byte, in order.
  std::string requests();
  void clearRequests();

 private:
  enum class State { kStopped, kPlaying, kPaused };

  void startCurrent();
  bool readPlaylist(const std::string& unc, std::vector<std::string>* entries);
  std::string resolveName(const std::string& file) const;
  std::string stateName() const;

  const ShareMap& shares_;
  platform::FileSystem& files_;
  platform::Clock& clock_;
  std::mutex mutex_;
  State state_ = State::kStopped;
  std::vector<std::string> queue_;
  std::size_t index_ = 0;
  std::string current_;  // the song last started, kept through stop and clear
  std::size_t bytesRead_ = 0;
  std::string error_;
  std::string line1_, line2_, timeout_;
  std::uint32_t messageTick_ = 0;
  int messages_ = 0;
  std::string requests_;
};

}  // namespace atsim
