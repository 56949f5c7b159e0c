#!/usr/bin/env bash
# The watcher's tray icon when the taskbar is not there or goes away: sentrel.exe
# under Wine on a private display with a tray host.
# - A taskbar that refuses the icon at start (the window probe's "Shell_TrayWnd"
#   in front of the shell's, as a taskbar that is not ready at log-on): the
#   watcher logs it, runs on and watches its files, and adds the icon by itself
#   once the taskbar takes it.
# - A taskbar that restarts as Explorer does (the icon forgotten, then the
#   "TaskbarCreated" broadcast): the icon comes back with the broadcast, and not
#   before it (nothing is tried while the icon is in).
# - The tray host itself ended and started again: the icon is in the new one.
# After each, a left click on the icon shows the log window.
#   tray_test.sh WINDOWS_BIN WINDOW_PROBE
set -u
source "$(dirname "$0")/../e2e/common.sh" "$1"
source "$(dirname "$0")/desktop.sh"
PROBE=$2
trap 'desktop_stop; finish' EXIT
desktop_start

desktop_watcher_folder

probe() { wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
shown() { [ "$(probe state | sed -n 's/^visible=//p')" = "$1" ]; }
logged() { grep -qF -- "$1" "$LOG"; }
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }
# click_shows: hidden first, then a left click on the icon shows the window.
click_shows() {
  probe minimize
  e2e_wait 5 shown 0 || return 1
  click_icon 1
  e2e_wait 5 shown 1
}

# A taskbar that refuses icons, there before the watcher starts.
wine "$PROBE" refuse-tray >"$WORK/refuse.out" 2>&1 &
refuser=$!
e2e_wait 20 grep -q ready "$WORK/refuse.out" || { echo "FAIL: the refusing taskbar did not start"; exit 1; }
wine "$PROGRAM_DIR/sentrel.exe" </dev/null >>"$WORK/sentrel-exe.out" 2>&1 &
WATCHER=$!
check_wait "a taskbar that refuses the icon: the failure is logged" 20 \
  logged '[WinMain] Shell_NotifyIcon() failed to initialize the tray icon!'
check "with what the watcher does about it" logged '[WinMain] sentrel runs on without its tray icon'
check_wait "the watcher runs on and enters its loop" 20 logged '[monitorFiles] Entering monitoring loop'
check "and notices a read of a watched file" access_song
sleep 3
check "while no icon is in the tray" no_tray_icon
check "the taskbar takes icons from now on" probe accept-tray
wait $refuser
check_wait "once the taskbar takes icons, the icon is in the tray" 10 has_tray_icon
check "and the log says so" logged '[WinMain] The tray icon is in the taskbar now'
check "a left click on it shows the log window" click_shows

# The taskbar restarts: every icon is forgotten, then the broadcast comes.
check "the shell forgets the icon" probe forget-icon
check_wait "the icon leaves the tray" 5 no_tray_icon
sleep 3
check "nothing brings it back before the taskbar's broadcast" no_tray_icon
check "the taskbar announces itself" probe taskbar-created
check_wait "the icon is back in the tray" 10 has_tray_icon
check "the log says why" logged '[Main_OnTaskbarCreated] The taskbar has started: adding the tray icon again'
check "a left click on it shows the log window" click_shows

# The tray host ends and another one starts.
check "the tray host ends" tray_host_stop
check "another tray host starts" tray_host_start
check_wait "the icon is in the new tray" 10 has_tray_icon
check "a left click on it shows the log window" click_shows

check "the watcher still runs" running $WATCHER
probe command 40001  # File > Exit
check_wait "File > Exit ends it" 10 ended $WATCHER
wait $WATCHER
code=$?
check "with code 0" test $code = 0
if [ "$FAILURES" -ne 0 ]; then
  echo "--- sentrel.exe's log"; cat "$LOG"
  echo "--- its output"; cat "$WORK/sentrel-exe.out"
fi
done_testing
