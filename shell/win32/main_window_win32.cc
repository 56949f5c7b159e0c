/*
 * Registers and creates the watcher's main window, fills it with a list box for the log, and turns
 * its messages into calls that share one MainWindowState. The state's address travels through
 * CreateWindowExA() into WM_CREATE, is stored with the window and is read back for each message.
 * The class must be registered before create() is called. Start and close requests end in
 * onRequest, which the message loop sets while it runs; destroying the window takes the list box
 * off the log and posts the quit message that ends the loop.
 */
#include "shell/win32/main_window_win32.h"

#include <windowsx.h>  // GET_X_LPARAM()

#include "shell/win32/resources.h"
#include "shell/win32/tray_icon_win32.h"

namespace shell {

const char kMainWindowClass[] = "sentrel";
const char kMainWindowTitle[] = "File Access Time Monitoring Server";

namespace {

MainWindowState* stateOf(HWND window) {
  return reinterpret_cast<MainWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

HICON loadSmallIcon(HINSTANCE instance) {
  return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_SENTREL), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

// The dots per inch of the monitor the window is on: Windows 10 (1607 and
// later) tells each window's; before, the screen's vertical resolution is the
// one for every window.
int dpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up by name, once: a direct import would keep the program from loading on a Windows
  // whose user32.dll lacks the function. Null there, and the screen's value below is used.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow != nullptr) {
    UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return static_cast<int>(dpi);
  }
  HDC dc = GetDC(window);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return dpi;
}

// 8-point Arial at dpi, rounded to whole pixels.
HFONT createLogFont(int dpi) {
  // A point is 1/72 inch: 96 dpi gives 8 * 96 / 72 = 10.67, rounded to 11 pixels, and 144 dpi
  // gives 16. The minus sign asks for this as the character height, not the height of the whole
  // cell.
  return CreateFontA(-MulDiv(8, dpi, 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
}

// The list box's font, made anew for dpi; the one it replaces is deleted.
void setLogFont(MainWindowState& state, int dpi) {
  HFONT old = state.logFont;
  state.logFont = createLogFont(dpi);
  SendMessageA(state.logListBox, WM_SETFONT, reinterpret_cast<WPARAM>(state.logFont), TRUE);
  // Only now, when the list box has the new font: it does not own its font and would otherwise
  // draw with a deleted one. On the first call there is none to delete.
  if (old != nullptr) DeleteObject(old);
}

// A request of the message loop's handler, when the loop runs.
void serve(MainWindowState& state, platform::Request request) {
  if (state.onRequest) state.onRequest(request);
}

}  // namespace

int registerMainWindowClass(MainWindowState& state) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = mainWindowProc;
  windowClass.hInstance = state.instance;
  windowClass.hIcon = LoadIconA(state.instance, MAKEINTRESOURCEA(IDI_SENTREL));
  windowClass.hIconSm = loadSmallIcon(state.instance);
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // No brush, so the system does not erase the background; the list box covers the whole client
  // area.
  windowClass.hbrBackground = nullptr;
  windowClass.lpszMenuName = MAKEINTRESOURCEA(IDM_MAIN);
  windowClass.lpszClassName = kMainWindowClass;
  return RegisterClassExA(&windowClass) == 0 ? 1 : 0;
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  MainWindowState* state = stateOf(window);
  // Some messages, WM_NCCREATE among them, come before WM_CREATE has stored the state. They need
  // the default handling: a 0 returned for WM_NCCREATE would make the creation fail.
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // Registered at run time, so not a case label; 0 when it could not be registered.
  if (message != 0 && message == taskbarCreatedMessage()) {
    Main_OnTaskbarCreated(*state, window);
    return 0;
  }
  switch (message) {
    case WM_CREATE:
      Main_OnCreate(*state, window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
      return 0;
    case WM_DESTROY:
      Main_OnDestroy(*state, window);
      return 0;
    case WM_SIZE:
      Main_OnSize(*state, window, static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_CLOSE:
      // Never passed on: a close request alone does not destroy the window.
      serve(*state, platform::Request::kClose);
      return 0;
    case WM_COMMAND:
      Main_OnCommand(*state, window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_TRAYNOTIFY:
      return Main_OnTrayNotify(*state, window, static_cast<UINT>(wParam), static_cast<UINT>(lParam));
    case WM_STARTMONITORING:
      serve(*state, platform::Request::kStart);
      return 0;
    case WM_TIMER:
      if (wParam == kTrayRetryTimer) retryTrayIcon(*state, window);
      return 0;
    case kDpiChangedMessage:
      Main_OnDpiChanged(*state, window, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

BOOL Main_OnCreate(MainWindowState& state, HWND window, const CREATESTRUCTA*) {
  state.mainWindow = window;
  // Loaded before showTrayIcon(), since trayIconRecord() takes a null icon to mean the record for
  // removal.
  state.trayIcon = loadSmallIcon(state.instance);
  allowTaskbarCreated(window);
  showTrayIcon(state, window);
  RECT client{};
  GetClientRect(window, &client);
  // A window of wide text: the log's lines, UTF-8, are shown whatever the
  // system's code page.
  state.logListBox = CreateWindowExW(0, L"LISTBOX", L"listbox", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                                     0, 0, client.right - client.left, client.bottom - client.top, window, nullptr,
                                     state.instance, nullptr);
  setLogFont(state, dpiOf(window));
  state.sink.listBox = state.logListBox;
  // Posted, not sent: it waits in the queue until the loop runs and onRequest is set. Sent from
  // here, during creation, it would reach serve() too early and be dropped.
  PostMessageA(window, WM_STARTMONITORING, 0, 0);
  return TRUE;
}

void Main_OnDestroy(MainWindowState& state, HWND window) {
  // From now on lines go to the file only.
  if (state.log != nullptr) state.log->setSink(nullptr);
  KillTimer(window, kTrayRetryTimer);
  removeTrayIcon(window);
  PostQuitMessage(0);
}

void Main_OnSize(MainWindowState& state, HWND window, UINT sizeState, int width, int height) {
  if (sizeState == SIZE_MINIMIZED) {
    if (state.log != nullptr) state.log->setViewHidden(true);
    SendMessageA(state.logListBox, LB_RESETCONTENT, 0, 0);
    ShowWindow(window, SW_HIDE);
  }
  // A minimised window reports 0 by 0, so the list box shrinks to nothing; restoring the window
  // brings another WM_SIZE with the real client size.
  MoveWindow(state.logListBox, 0, 0, width, height, TRUE);
}

void Main_OnDpiChanged(MainWindowState& state, HWND window, int dpi, const RECT* suggested) {
  setLogFont(state, dpi);
  // The new size comes back as WM_SIZE, through which Main_OnSize() fits the list box.
  SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Main_OnCommand(MainWindowState&, HWND window, int command, HWND, UINT) {
  if (command == ID_FILE_EXIT) PostMessageA(window, WM_CLOSE, 0, 0);
}

bool Win32MainWindow::create(core::EventLog& log) {
  // Set before the window is made, because Main_OnCreate() runs inside CreateWindowExA() and logs
  // through it when the tray icon is refused.
  state_.log = &log;
  HWND window = CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, state_.instance, &state_);
  if (window == nullptr) return false;
  log.setSink(&state_.sink);
  return true;
}

// WM_DESTROY is handled before this returns. Windows lets only the thread that created a window
// destroy it.
void Win32MainWindow::destroy() { DestroyWindow(state_.mainWindow); }

void Win32MainWindow::showErrorBox(const std::string& text, const std::string& caption) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

// The search goes by class name alone and would also find this program's own window, so it tells
// of another watcher only before create().
bool anotherWatcherRuns() { return FindWindowA(kMainWindowClass, nullptr) != nullptr; }

}  // namespace shell
