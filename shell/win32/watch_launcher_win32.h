#pragma once

#include <windows.h>  // HINSTANCE

#include "shell/win32/hidden_watch_win32.h"

namespace shell {

/// The class of the launcher's hidden window, by which the installer finds a
/// running launcher; a close request (WM_CLOSE) to it ends the watch, then the
/// launcher.
extern const wchar_t kWatchLauncherClass[];
/// How long the watch may take to stop in order before it is ended at once.
constexpr DWORD kWatchStopGraceMs = 5000;

/// Appends "TIME songlib-watch: text" to the log, the time local as the watch's
/// own lines have it. Best effort: a log that cannot be written stays as it is.
void appendLauncherLine(const std::wstring& log, const std::string& text);

/// Runs songlib watch for paths without a console window and waits, its hidden
/// window serving close requests and the end of the session, until the watch
/// has ended. Where there is no catalog yet it first waits for one (songlib
/// root add makes it), saying so in the log. Returns the watch's exit code, 0
/// when asked to end before there was a catalog, or 1 when the watch could not
/// start (the log then says why). The calling thread must be the program's only
/// one.
int runWatchLauncher(HINSTANCE instance, const HiddenWatchPaths& paths);

}  // namespace shell
