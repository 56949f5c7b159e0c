#!/usr/bin/env bash
# The watcher's desktop: sentrel.exe under Wine on a private display with a tray
# host. Hidden at start, a tray icon; a left click shows the log view with every
# line, the last one in view; lines logged while it is shown arrive at once; the
# tray menu; minimise hides; a resize fills the client area; a long line is
# split at 511 characters; a second watcher is refused; Exit and File > Exit end
# it with code 0. The window probe reads the windows as the system sees them.
#   desktop_test.sh WINDOWS_BIN WINDOW_PROBE
# With SENTREL_SCREENSHOT=FILE the shown log view is kept as a picture there.
set -u
source "$(dirname "$0")/../e2e/common.sh" "$1"
source "$(dirname "$0")/desktop.sh"
PROBE=$2
trap 'desktop_stop; finish' EXIT
desktop_start

desktop_watcher_folder

# probe ARGS...: the window probe's answer, with its exit code.
probe() {
  local answer status
  answer=$(wine "$PROBE" "$@" 2>/dev/null)
  status=$?
  [ -z "$answer" ] || printf '%s\n' "${answer//$'\r'/}"
  return $status
}
state() { probe state | sed -n "s/^$1=//p"; }
items() { probe state | sed -n 's/^item=//p'; }
lists_item() { items | grep -qxF -- "$1"; }
log_lines() { tr -d '\r' <"$LOG"; }
running() { kill -0 "$1" 2>/dev/null; }
# The items a reload of the log file gives: each line, cut into reads of at most
# 511 characters.
expected_items() { log_lines | fold -w 511; }
# Conditions, asked again and again by check_wait.
shown() { [ "$(state visible)" = "$1" ]; }
lists_the_log() { [ "$(items)" = "$(expected_items)" ]; }
last_item_is_last_line() { [ "$(items | tail -1)" = "$(log_lines | tail -1)" ]; }
menu_open() { probe popup >/dev/null; }
menu_closed() { ! probe popup >/dev/null; }
# menu_choose ITEM: opens the tray menu with a right click and clicks ITEM
# (sentrel, status, exit), or dismisses it (none) by a click beside it. The
# items' rows in Wine's menu: the first at 11 pixels from its top, then 28,
# then after the separator 55.
menu_choose() {
  click_icon 3
  e2e_wait 5 menu_open || return 1
  local rect x y width
  rect=$(probe popup | sed -n 's/^popup=//p')
  IFS=, read -r x y width _ <<<"$rect"
  case $1 in
    sentrel) y=$((y + 11)) ;;
    status) y=$((y + 28)) ;;
    exit) y=$((y + 55)) ;;
    none) x=$((x - 100)) ;;
  esac
  xdotool mousemove $((x + width / 3)) "$y" click 1
}
ended() { ! running "$1"; }
# await_end PID: waits at most 10 s for the program to end (then ends it); its
# exit code in CODE.
await_end() {
  e2e_wait 10 ended "$1" || kill "$1" 2>/dev/null
  wait "$1"
  CODE=$?
}
list_fills_client_area() {
  local s client
  s=$(probe state)
  client=$(sed -n 's/^client=//p' <<<"$s")
  [ "$client" != "$1" ] && [ "$client" = "$(sed -n 's/^list=//p' <<<"$s")" ]
}

start_watcher() {
  rm -f "$LOG"  # an earlier run's
  wine "$PROGRAM_DIR/sentrel.exe" </dev/null >>"$WORK/sentrel-exe.out" 2>&1 &
  WATCHER=$!
  e2e_wait 20 grep -qF '[monitorFiles] Entering monitoring loop' "$LOG"
}

check "sentrel.exe starts and polls" start_watcher
check "no window is visible after the start" test "$(state visible)" = 0
check "nothing of it is on the screen" test -z "$(desktop_window 'File Access Time Monitoring Server')"
check_wait "its icon is in the tray" 10 has_tray_icon
check "the window has its title and its menu" test "$(state title)|$(state menu)" = "File Access Time Monitoring Server|1"

# A line longer than 511 characters in the log.
long=$(printf 'L%.0s' $(seq 600))
printf '[%d] %s\r\n' 0 "$long" >>"$LOG"
# And a line beyond ASCII, as the log holds it: UTF-8.
unicode_line='[0] ACCESS: Café Ünïcode.mp3, 日本語の歌.mp3'
printf '%s\r\n' "$unicode_line" >>"$LOG"
click_icon 1
check_wait "a left click shows the window" 5 shown 1
check "it lists every logged line, the long one as two items" test "$(items)" = "$(expected_items)"
check "the long line's items are 511 and the rest" \
  test "$(items | grep -c '^LLLL')" = 1 -a "$(items | grep '^\[0\] LLL' | head -1 | wc -c)" = 512
count=$(state count)
check "the last line is in view" test $(($(state top) + $(state rows))) -ge "$count"
check "no item is selected" test "$(state selected)" = -1
check "the line beyond ASCII reads as the log holds it" lists_item "$unicode_line"
[ -n "${SENTREL_SCREENSHOT:-}" ] && desktop_shot "$SENTREL_SCREENSHOT"

check "a line logged while it is shown is listed at once" access_song
check_wait "... as the last item" 5 last_item_is_last_line

client=$(state client)
probe resize 500 300
check_wait "a resize gives the list box the whole client area" 5 list_fills_client_area "$client"

probe minimize
check_wait "minimising hides the window" 5 shown 0
check "and empties the view" test "$(state count)" = 0
check "a line logged while it is hidden goes to the file" access_song
check "but not to the view" test "$(state count)" = 0
click_icon 1
check_wait "the next left click shows it with that line too" 5 lists_the_log

lines_before=$(log_lines | wc -l)
check "a right click opens the tray menu" menu_choose status
check_wait "choosing Get AT Status closes it" 5 menu_closed
sleep 0.5
check "and does nothing" test "$(log_lines | wc -l)" = "$lines_before" -a "$(state visible)" = 1
menu_choose none
check_wait "a click beside the menu closes it" 5 menu_closed
check "and does nothing either" test "$(log_lines | wc -l)" = "$lines_before" -a "$(state visible)" = 1
probe minimize
e2e_wait 5 shown 0
menu_choose sentrel
check_wait "its first item, sentrel, shows the log view" 5 shown 1
check "with every line" lists_the_log

# A second watcher on the same desktop.
before=$(cat "$LOG")
wine "$PROGRAM_DIR/sentrel.exe" </dev/null >"$WORK/second.out" 2>&1 &
second=$!
check_wait "a second sentrel.exe shows its box" 20 probe window "No multiple instances allowed"
check "with the text" test "$(probe box 'No multiple instances allowed' | sed -n 's/^text=//p')" = \
  "Another instance of sentrel is already running!"
await_end $second
check "and ends with code 1" test $CODE = 1
check "leaving the first one's log alone" test "$before" = "$(cat "$LOG")"

menu_choose exit
check_wait "Exit in the tray menu ends the watcher" 10 ended $WATCHER
await_end $WATCHER
check "with code 0" test $CODE = 0
check "through the stop protocol" grep -qF '[Main_OnClose] Exiting' "$LOG"
check_wait "and its icon leaves the tray" 5 no_tray_icon

check "a new watcher starts" start_watcher
probe command 40001  # File > Exit of the main window's menu
check_wait "File > Exit ends it" 10 ended $WATCHER
await_end $WATCHER
check "with code 0" test $CODE = 0
# The generator's boxes are modal: started without its argument it waits in the
# syntax box until OK, and writes the box's text to standard error too.
wine "$PROGRAM_DIR/Vorblend.exe" </dev/null >"$WORK/vorblend.out" 2>"$WORK/vorblend.err" &
generator=$!
check_wait "Vorblend.exe without an argument shows its box" 20 probe window Vorblend
check "which holds it until OK" running $generator
box_text=$(probe box Vorblend)
check "with the syntax text" test "${box_text#text=}" = "$(printf '%s\n\n%s\n%s' 'Syntax: Vorblend [config file]' \
  'This program is meant to be executed by another program.' \
  "It's not intended for interactive use.  See the docs for more info.")"
await_end $generator
check "then it ends, with code 1 as it wrote no result" test $CODE = 1
check "having said the same on standard error" grep -qF 'Vorblend: Syntax: Vorblend [config file]' "$WORK/vorblend.err"
if [ "$FAILURES" -ne 0 ]; then
  echo "--- sentrel.exe's log"; cat "$LOG"
  echo "--- its output"; cat "$WORK/sentrel-exe.out"
  desktop_shot "$WORK/failure.png" && echo "(screen in $WORK/failure.png)"
fi
done_testing
