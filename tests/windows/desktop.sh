# Sourced by the Windows end-to-end tests: a desktop for the Windows programs
# under Wine, made of a private X display (Xvfb) with a tray host (trayer), and
# helpers to run the programs there and to look at their windows (xdotool).
#
# Set before sourcing: WORK (an empty folder). The tests run one at a time
# (RUN_SERIAL) in the test run's Wine prefix (WINEPREFIX): its server is
# restarted so that its desktop is this display.

DESKTOP_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DESKTOP_PIDS=()
DESKTOP_STARTED=no

# desktop_start: the display and the tray host; exits with 77 (skipped) when a
# tool is missing.
desktop_start() {
  local tool
  for tool in wine wineserver Xvfb trayer xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/test-windows.sh installs it)"; exit 77; }
  done
  WINEPREFIX=${WINEPREFIX:-$(bash "$DESKTOP_DIR/wine_prefix.sh")} || exit 1
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
  DESKTOP_STARTED=yes
  wineserver -k 2>/dev/null
  wineserver -w
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  DESKTOP_PIDS+=($!)
  e2e_wait 10 test -s "$WORK/display" || { echo "FAIL: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -1 "$WORK/display")"
  tray_host_start || { echo "FAIL: the tray host did not start"; exit 1; }
}

# tray_host_start: the tray host on the display; tray_host_stop ends it, as
# when the taskbar ends.
TRAY_HOST_PID=
tray_host_start() {
  trayer --edge bottom --align right --widthtype request --height 32 >>"$WORK/trayer.log" 2>&1 &
  TRAY_HOST_PID=$!
  DESKTOP_PIDS+=($TRAY_HOST_PID)
  e2e_wait 10 xdotool search --name '^panel$'
}
tray_host_stop() {
  kill "$TRAY_HOST_PID" 2>/dev/null
  wait "$TRAY_HOST_PID" 2>/dev/null
  e2e_wait 10 bash -c "! xdotool search --name '^panel\$'"
}

# desktop_stop: ends the Wine server of the test, then the display.
desktop_stop() {
  [ $DESKTOP_STARTED = yes ] || return 0
  wineserver -k 2>/dev/null
  local pid
  for pid in "${DESKTOP_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${DESKTOP_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  DESKTOP_PIDS=()
}

# windows_path PATH: the Windows name of a local path (Wine's drive Z: is /).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# desktop_window NAME: the id of the visible window whose title is NAME.
desktop_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# The tray icon: the window the tray host holds for it (a minimised window has
# an icon of its own elsewhere on a display without a window manager).
tray_icon() {
  local panel
  panel=$(xdotool search --name '^panel$' 2>/dev/null | head -1)
  [ -n "$panel" ] && xwininfo -tree -id "$panel" | awk '/"explorer.exe"/ { print $1; exit }'
}
has_tray_icon() { [ -n "$(tray_icon)" ]; }
no_tray_icon() { ! has_tray_icon; }
# click_icon BUTTON: a click on the tray icon, 1 the left button, 3 the right.
click_icon() { xdotool mousemove --window "$(tray_icon)" 10 15 click "$1"; }

# desktop_shot FILE: a picture of the whole display.
desktop_shot() { import -window root "$1"; }

# desktop_watcher_folder: the watcher and the generator copied into a program
# folder ($PROGRAM_DIR, its log $LOG) with settings that watch one player's
# folder, which holds one song ($SONG); every pass looks at every file, so that
# a read of the song is seen at once.
desktop_watcher_folder() {
  PROGRAM_DIR="$WORK/Program Files/sentrel"
  LOG="$PROGRAM_DIR/sentrel.log"
  mkdir -p "$PROGRAM_DIR" "$WORK/ATCommand/127.0.0.2"
  cp "$BIN/sentrel.exe" "$BIN/Vorblend.exe" "$PROGRAM_DIR/"
  SONG="$WORK/ATCommand/127.0.0.2/song.mp3"
  echo x >"$SONG"
  printf 'BaseMonitorDir=%s\r\nAccessTimePollInterval=50\r\nAccessTimeFullPassInterval=50\r\n' \
    "$(windows_path "$WORK/ATCommand")" \
    >"$PROGRAM_DIR/sentrel.cfg"
}

# access_song: a read of the song that the watcher's log shows as an ACCESS. Its
# access time is set back before its last write first (a pass takes that as the
# song's baseline), so that the read moves it.
access_song() {
  local before
  before=$(grep -c ' - ACCESS: song.mp3' "$LOG")
  touch -a -d "@$((RANDOM * 1000))" "$SONG"
  sleep 0.3
  cat "$SONG" >/dev/null
  e2e_wait 10 bash -c "[ \$(grep -c ' - ACCESS: song.mp3' '$LOG') -gt $before ]"
}
