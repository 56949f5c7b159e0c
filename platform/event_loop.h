#pragma once

#include <functional>
#include <memory>

namespace platform {

/// The requests the watcher's user-interface thread serves: the start request,
/// a close request, and a request to read the settings again (SIGHUP).
enum class Request { kStart, kClose, kReload };

/// The user-interface thread's event loop.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  /// Queues a request for the loop. Any thread, also from within the handler.
  virtual void post(Request request) = 0;
  /// Serves queued requests on the calling thread, in order, one handler call each,
  /// until quit() is called; returns the code given to quit().
  virtual int run(const std::function<void(Request)>& handler) = 0;
  /// Ends run() once the current request has been handled. Loop thread only.
  virtual void quit(int code) = 0;
};

/// An event loop on which the system's requests to end the program (SIGINT and
/// SIGTERM) arrive as close requests, and SIGHUP as a reload request. Create it before any other thread. POSIX
/// only: on Windows the desktop's message loop is the watcher's event loop
/// (shell/win32).
std::unique_ptr<EventLoop> createEventLoop();

}  // namespace platform
