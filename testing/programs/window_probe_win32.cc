// window_probe: looks at the watcher's windows from another process on the same
// desktop, for the desktop tests, and acts on them as a user would. Prints one
// "name=value" per line.
//   window_probe state            the main window and its log list box
//   window_probe popup            the tray menu while it is open: where it is
//   window_probe minimize         minimises the main window (its minimise box)
//   window_probe resize W H       gives the main window that outer size
//   window_probe command ID       the menu command ID, as the main menu sends it
//   window_probe window TITLE     whether a window TITLE is shown
//   window_probe box CAPTION      the message box CAPTION: its text; then OK
//   window_probe refuse-tray      a taskbar that refuses every icon (a window
//                                 "Shell_TrayWnd" in front of the shell's)
//                                 until accept-tray, a minute at most; prints
//                                 "ready" once it is in front
//   window_probe accept-tray      ends the refusing taskbar
//   window_probe forget-icon      the shell forgets the watcher's tray icon, as
//                                 when the taskbar ends
//   window_probe taskbar-created  the broadcast of a taskbar that has started
// Exits 1 when the window asked for is not there.

#include <windows.h>  // FindWindowA(), SendMessageA(), SendMessageW()
#include <shellapi.h>  // Shell_NotifyIconA()

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HWND mainWindow() { return FindWindowA("sentrel", nullptr); }

HWND listBox(HWND main) { return FindWindowExA(main, nullptr, "LISTBOX", nullptr); }

void printRect(const char* name, HWND window, bool client) {
  RECT r{};
  if (client) {
    GetClientRect(window, &r);
  } else {
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  }
  std::printf("%s=%ld,%ld,%ld,%ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int state() {
  HWND main = mainWindow();
  if (main == nullptr) return 1;
  HWND list = listBox(main);
  char title[256] = {};
  GetWindowTextA(main, title, sizeof title);
  std::printf("title=%s\n", title);
  std::printf("visible=%d\n", IsWindowVisible(main) ? 1 : 0);
  std::printf("menu=%d\n", GetMenu(main) != nullptr ? 1 : 0);
  if (list == nullptr) return 1;
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
  LRESULT height = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  RECT client{};
  GetClientRect(list, &client);
  std::printf("count=%ld\ntop=%ld\n", static_cast<long>(count), static_cast<long>(top));
  std::printf("rows=%ld\n", height > 0 ? static_cast<long>((client.bottom - client.top) / height) : 0L);
  std::printf("selected=%ld\n", static_cast<long>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
  printRect("client", main, true);
  printRect("list", list, false);
  // Wide text, printed as UTF-8: the items as the list box holds them, whatever
  // the system's code page.
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&wide[0]));
    char text[8192] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    std::printf("item=%s\n", text);
  }
  return 0;
}

// The tray menu while it is open (menus themselves cannot be read from another
// process under Wine): whether a menu window is shown, and where.
BOOL CALLBACK findShownMenu(HWND window, LPARAM found) {
  char kind[16] = {};
  GetClassNameA(window, kind, sizeof kind);
  if (lstrcmpA(kind, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

int popup() {
  HWND menuWindow = nullptr;
  EnumWindows(findShownMenu, reinterpret_cast<LPARAM>(&menuWindow));
  if (menuWindow == nullptr) return 1;
  RECT r{};
  GetWindowRect(menuWindow, &r);
  std::printf("popup=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return 0;
}

// The text of a message box: that of its static control that holds text.
BOOL CALLBACK takeStaticText(HWND child, LPARAM found) {
  char kind[16] = {};
  GetClassNameA(child, kind, sizeof kind);
  char text[512] = {};
  if (lstrcmpiA(kind, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
  }
  return TRUE;
}

int box(const char* caption) {
  HWND found = FindWindowA("#32770", caption);
  if (found == nullptr) return 1;
  std::string text;
  EnumChildWindows(found, takeStaticText, reinterpret_cast<LPARAM>(&text));
  std::printf("text=%s\n", text.c_str());
  PostMessageA(found, WM_COMMAND, IDOK, 0);
  return 0;
}

const char kRefusingTaskbarTitle[] = "refusing taskbar";

// The refusing taskbar: every icon request (WM_COPYDATA) answers FALSE.
LRESULT CALLBACK refusingTaskbar(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) return FALSE;
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

int refuseTray() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = refusingTaskbar;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "Shell_TrayWnd";
  if (RegisterClassA(&windowClass) == 0) return 1;
  // After the shell's own taskbar is there, and topmost, so that a search for
  // the taskbar finds this one first.
  for (int i = 0; i < 100 && FindWindowA("Shell_TrayWnd", nullptr) == nullptr; ++i) Sleep(100);
  HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Shell_TrayWnd", kRefusingTaskbarTitle, WS_POPUP, 0,
                                0, 1, 1, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (FindWindowA("Shell_TrayWnd", nullptr) != window) {
    std::fprintf(stderr, "window_probe: the shell's taskbar stays in front of the refusing one\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  SetTimer(window, 1, 60000, nullptr);
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) DestroyWindow(window);
    DispatchMessageA(&message);
  }
  return 0;
}

int acceptTray() {
  HWND window = FindWindowA("Shell_TrayWnd", kRefusingTaskbarTitle);
  return window != nullptr && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

int forgetIcon() {
  NOTIFYICONDATAA record{};
  record.cbSize = NOTIFYICONDATAA_V1_SIZE;
  record.hWnd = mainWindow();
  record.uID = 1;
  return record.hWnd != nullptr && Shell_NotifyIconA(NIM_DELETE, &record) ? 0 : 1;
}

int taskbarCreated() {
  UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message != 0 && SendNotifyMessageA(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "state") return state();
  if (command == "popup") return popup();
  if (command == "box" && argc > 2) return box(argv[2]);
  if (command == "refuse-tray") return refuseTray();
  if (command == "accept-tray") return acceptTray();
  if (command == "forget-icon") return forgetIcon();
  if (command == "taskbar-created") return taskbarCreated();
  if (command == "window" && argc > 2) {
    HWND found = FindWindowA(nullptr, argv[2]);
    return found != nullptr && IsWindowVisible(found) ? 0 : 1;
  }
  HWND main = mainWindow();
  if (main == nullptr) return 1;
  if (command == "minimize") return PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0) ? 0 : 1;
  if (command == "command" && argc > 2) {
    return PostMessageA(main, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[2])), 0) ? 0 : 1;
  }
  if (command == "resize" && argc > 3) {
    return SetWindowPos(main, nullptr, 0, 0, std::atoi(argv[2]), std::atoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER) ? 0
                                                                                                                 : 1;
  }
  std::fprintf(stderr, "usage: window_probe state|popup|minimize|resize W H|command ID|window TITLE|box CAPTION|"
               "refuse-tray|accept-tray|forget-icon|taskbar-created\n");
  return 2;
}
