#pragma once

#include <string>
#include <vector>

namespace atsim {

/// The command line of atsim.
struct Options {
  std::string address = "127.0.0.1";
  int port = 80;
  std::string password;
  std::vector<std::string> shares;  ///< "\\HOST\SHARE=/folder"
  int controlPort = -1;             ///< -1: no control page
  std::string controlAddress;       ///< empty: the player's address
  std::string name = "AudioTron";
  std::string readyFile;  ///< written with the bound ports once both listen
  std::string codePage = "UTF-8";  ///< the PC's character set (an iconv name)
  bool help = false;
  bool version = false;
};

extern const char kUsage[];

/// Reads args (without the program name) into options by the GNU rules; false
/// with *error one line naming the option when it is unknown, lacks its value
/// or has a bad number.
bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

}  // namespace atsim
