#pragma once

#include "platform/network.h"

namespace testing_support {

/// The machine's socket library started for as long as the object lives, as a
/// program does around its use of it (Windows sockets refuse every call
/// before).
class SocketLibrary {
 public:
  SocketLibrary() : code_(platform::systemNetwork().startup()) {}
  ~SocketLibrary() {
    if (code_ == 0) platform::systemNetwork().cleanup();
  }
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;

  /// 0 when it started, else the library's error code.
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace testing_support
