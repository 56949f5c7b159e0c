#pragma once

#include <string>
#include <vector>

#include "core/message_box.h"

namespace testing_support {

/// Boxes as a record: every box shown, in order.
struct FakeMessageBox : core::MessageBox {
  struct Shown {
    core::MessageIcon icon;
    std::string caption;
    std::string text;
  };
  void show(core::MessageIcon icon, const std::string& caption, const std::string& text) override {
    shown.push_back({icon, caption, text});
  }
  /// The texts of the boxes shown, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const Shown& box : shown) result.push_back(box.text);
    return result;
  }
  std::vector<Shown> shown;
};

}  // namespace testing_support
