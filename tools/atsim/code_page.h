#pragma once

#include <string>

namespace atsim {

/// The character set of the PC whose shares the player reads: the names the
/// player sees, shows in its status and reads in playlists are in it, while the
/// files on this machine are named in UTF-8. An iconv name such as WINDOWS-1252;
/// "UTF-8" (the default) changes nothing.
class CodePage {
 public:
  CodePage() = default;
  /// false when iconv does not know name.
  bool set(const std::string& name);
  const std::string& name() const { return name_; }

  /// UTF-8 text in the PC's character set; a character it lacks becomes '?'.
  std::string fromUtf8(const std::string& utf8) const;
  /// Text in the PC's character set as UTF-8; a byte that is no character there
  /// becomes '?'.
  std::string toUtf8(const std::string& text) const;

 private:
  std::string name_ = "UTF-8";
};

}  // namespace atsim
