#pragma once

#include <string>

namespace core {

/// The icon of a message box.
enum class MessageIcon { kInformation, kError };

/// Where the generator reports to the person at the PC: a modal box with an OK
/// button on a desktop, standard error without one.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  /// Shows text under caption and returns once it has been dismissed (at once
  /// where there is no desktop).
  virtual void show(MessageIcon icon, const std::string& caption, const std::string& text) = 0;
};

}  // namespace core
