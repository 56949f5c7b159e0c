#pragma once

#include <string>
#include <vector>

#include "tools/atsim/code_page.h"

namespace platform {
class FileSystem;
}

namespace atsim {

/// The shares the player reads from, each \\HOST\SHARE mapped to a local folder.
/// Names are matched ignoring ASCII case, as the PC's file server does.
class ShareMap {
 public:
  explicit ShareMap(platform::FileSystem& files) : files_(files) {}

  /// Adds "\\HOST\SHARE=/local/folder"; false when the text has no such form.
  bool addOption(const std::string& option);
  void add(const std::string& unc, const std::string& folder);
  /// The PC's character set, in which the player names the shares' files.
  void setCodePage(const CodePage& codePage) { codePage_ = codePage; }
  /// UTF-8 text (a name typed at the control page) as the player names it.
  std::string pcText(const std::string& utf8) const { return codePage_.fromUtf8(utf8); }

  /// The local path of unc (in the PC's character set): the share's folder with
  /// the rest of the path in UTF-8, each component taken as it is spelt on disk
  /// where only its case differs. Empty when no share maps unc.
  std::string localPath(const std::string& unc) const;

  /// The UNC path (in the PC's character set, as name is) of the first file named
  /// name (ASCII case ignored) below the shares' folders, shares in the order
  /// added, names in sorted order; empty if none.
  std::string findFile(const std::string& name) const;

  /// "\\HOST\SHARE=folder" lines, one per share.
  std::string describe() const;

 private:
  struct Share {
    std::string unc;  // \\HOST\SHARE
    std::string folder;
  };
  std::string onDisk(const std::string& dir, const std::string& name) const;
  std::string findBelow(const std::string& folder, const std::string& unc, const std::string& name, int depth) const;

  platform::FileSystem& files_;
  std::vector<Share> shares_;
  CodePage codePage_;
};

}  // namespace atsim
