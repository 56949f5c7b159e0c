#include "shell/win32/main_window_win32.h"

namespace shell {

void Win32MessageLoop::post(platform::Request request) {
  if (state_.mainWindow == nullptr) return;
  UINT message = request == platform::Request::kStart ? WM_STARTMONITORING : WM_CLOSE;
  PostMessageA(state_.mainWindow, message, 0, 0);
}

int Win32MessageLoop::run(const std::function<void(platform::Request)>& handler) {
  state_.onRequest = handler;
  MSG message{};
  // Every window of this thread; ends with the quit message (GetMessage 0) or
  // when the call itself fails (-1).
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  state_.onRequest = nullptr;
  return static_cast<int>(message.wParam);
}

}  // namespace shell
