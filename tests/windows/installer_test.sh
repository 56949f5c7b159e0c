#!/usr/bin/env bash
# The installer sentrel-<version>-setup.exe of the built programs
# (scripts/package-windows.sh) in a Wine prefix of its own, silent, as a user or
# an administrator runs it:
# - for the current user: the programs in %LOCALAPPDATA%\Programs\sentrel,
#   sentrel.cfg with the folders given, the music library made, the Start-menu
#   entries, the Run key's two entries, the entry of the uninstaller; the
#   library watch started as Windows starts it at log-on (the Run key's
#   command) runs without a console window, logs beside the catalog and takes
#   in a song copied into the music folder; the watcher started so serves one
#   request from the trigger to the mix playing with the simulated player;
#   installed again over them (an update), both are ended first and the
#   settings stay;
# - the uninstaller, while both run: they end, and nothing is left but
#   sentrel.cfg, songlib.db and the watch's log and state; installed again over
#   them, the settings are those kept; the uninstaller with /PURGE leaves
#   nothing;
# - for all users: Program Files and the machine's keys, undone the same way;
# - a music folder that is not there: installed all the same, exit code 2; the
#   library watch waits for a library and follows it once made.
#   installer_test.sh WINDOWS_BIN LINUX_BIN
# LINUX_BIN holds the simulated player (atsim). Needs makensis, Xvfb, trayer and
# xdotool. Skipped (77) without them, without the player, or where port 80
# cannot be bound.
set -u
programs=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/common.sh" "$2"
source "$here/one_request.sh"
for tool in makensis wine Xvfb trayer xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/test-windows.sh installs it)"; exit 77; }
done
[ -x "$BIN/atsim" ] || { echo "SKIP: no simulated player in $BIN (scripts/build.sh builds it)"; exit 77; }
export LC_ALL=C.UTF-8
ADDRESS=127.0.24.2
e2e_require_port80 $ADDRESS
prefix=$WORK/prefix
trap '[ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null; finish' EXIT
fail() { echo "FAIL: $*"; exit 1; }

setup=$(bash "$here/../../scripts/package-windows.sh" --programs "$programs" --output "$WORK/release" \
  2>"$WORK/package.log" | grep -- '-setup\.exe$') || fail "no installer: $(tail -20 "$WORK/package.log")"

# A prefix of its own, so that its Wine server, which makes the program's
# sockets, runs in this test's network; a display with a tray for the watcher.
cp -a "$(bash "$here/wine_prefix.sh")" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x16 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
e2e_wait 10 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(cat "$WORK/display")
trayer --edge top --align right --widthtype request --height 24 >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
e2e_wait 10 xdotool search --class trayer || fail "no tray: $(cat "$WORK/trayer.log")"

# windows_folder NAME: the local path of a folder Windows names by %NAME%.
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')" 2>/dev/null; }
# key_value KEY NAME: a registry value's data, empty when there is none.
key_value() {
  wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print; exit }'
}
has_key() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
no_key() { ! has_key "$1"; }
no_value() { [ -z "$(key_value "$1" "$2")" ]; }
# install ARGS...: the installer, silent, with the music, its share and the base
# folder; its exit code in CODE.
install() {
  wine "$setup" /S "/MUSIC=$(windows_path "$WORK/music")" '/SHARE=\\PC\music' \
    "/BASE=$(windows_path "$WORK/ATCommand")" "$@" </dev/null >"$WORK/setup.out" 2>&1
  CODE=$?
}
# uninstall FOLDER ARGS...: the folder's uninstaller, silent; it goes on in a copy
# of itself, so this waits until its entry is gone.
uninstall() {
  local folder=$1 key=$2; shift 2
  wine "$folder/uninstall.exe" /S "$@" </dev/null >"$WORK/uninstall.out" 2>&1 &&
    e2e_wait 60 no_key "$key\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\sentrel" &&
    e2e_wait 10 test ! -e "$folder/uninstall.exe"
}
lists() { [ "$(cd "$1" 2>/dev/null && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "$2" ]; }
cfg_has() { tr -d '\r' <"$1/sentrel.cfg" | grep -qxF -- "$2"; }
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

e2e_make_music "$WORK/music"
e2e_player_dir $ADDRESS
RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
MACHINE_RUN='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'

# --- For the current user ---------------------------------------------------------
install
check "the installer for the current user ends with 0" test $CODE = 0
folder=$(windows_folder LOCALAPPDATA)/Programs/sentrel
menu=$(windows_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs/sentrel
programs_listed='LICENSE.txt README-Windows.txt THIRD-PARTY-NOTICES.txt Vorblend.exe sentrel.cfg sentrel.exe songlib-watch.exe songlib.db songlib.exe uninstall.exe '
check "it puts the programs into %LOCALAPPDATA%\\Programs\\sentrel" lists "$folder" "$programs_listed"
check "sentrel.cfg names the base folder" cfg_has "$folder" "BaseMonitorDir=$(windows_path "$WORK/ATCommand")"
check "and the playlist below it" cfg_has "$folder" \
  "PlaylistOutputFilename=$(windows_path "$WORK/ATCommand")\\Auto Generated Playlist.m3u"
check "the Start menu holds sentrel, its log, its settings and the uninstaller" lists "$menu" \
  'Uninstall sentrel.lnk sentrel log.lnk sentrel settings.lnk sentrel.lnk '
autostart=$(key_value "$RUN" sentrel)
check "sentrel starts with Windows (the Run key)" test "$autostart" = \
  "\"$(winepath -w "$folder/sentrel.exe" 2>/dev/null)\""
watch_autostart=$(key_value "$RUN" songlib-watch)
check "and the library watch, by songlib-watch.exe" test "$watch_autostart" = \
  "\"$(winepath -w "$folder/songlib-watch.exe" 2>/dev/null)\""
check "the uninstaller is registered" has_key 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\sentrel'
(cd "$folder" && wine songlib.exe stats </dev/null >"$WORK/stats.out" 2>&1)

check "the library holds the music, analysed" grep -q "^Analysed: *12 (failed 0" "$WORK/stats.out"

# A seed new to the library: the installed generator has songlib.exe take it in
# on the spot, which shows no console window meanwhile.
e2e_song "$WORK/music/Rock/Encore.mp3" 12 rock "Encore" "The Squares" "Later" Rock 1997
printf 'song\r\n%s\r\n%s\r\n%s\r\n' 'Rock\Encore.mp3' "$(windows_path "$WORK/encore.m3u")" \
  "$(windows_path "$WORK/encore-result.txt")" >"$WORK/encore-job.txt"
consoles_seen() {
  while [ ! -e "$WORK/encore.done" ]; do
    xdotool search --onlyvisible --name songlib 2>/dev/null
    sleep 0.1
  done
}
consoles_seen >"$WORK/consoles" &
seen=$!
wine "$folder/Vorblend.exe" "$(windows_path "$WORK/encore-job.txt")" </dev/null >"$WORK/vorblend.out" 2>&1
touch "$WORK/encore.done"
wait $seen
check "the installed generator mixes around a seed new to the library" \
  test "$(tr -d '\r' <"$WORK/encore-result.txt" 2>/dev/null)" = success
check "songlib.exe taking it in shows no console window" test ! -s "$WORK/consoles"

# The library watch as Windows starts it at log-on, with a short quiet time.
(cd "$folder" && wine songlib.exe set watch.quiet 2 </dev/null >"$WORK/set.out" 2>&1)
watch_logged_count() { grep -cF -- "$1" "$folder/songlib-watch.log" 2>/dev/null; }
watch_logged_times() { [ "$(watch_logged_count "$1")" -ge "$2" ]; }
start_watch() {
  local starts
  starts=$(watch_logged_count "the scan at start")
  wine "$(tr -d '"' <<<"$watch_autostart")" </dev/null >"$WORK/watch.out" 2>&1 &
  WATCH=$!
  e2e_wait 60 watch_logged_times "the scan at start" $((starts + 1))
}
# The watch's own process (songlib.exe watch of this prefix) while one runs.
watch_processes() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" &&
      tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -q 'songlib\.exe.* watch ' && echo "${p#/proc/}"
  done
}
watch_runs() { [ -n "$(watch_processes)" ]; }
no_watch_runs() { ! watch_runs && [ ! -e "$folder/.songlib.db-watch.lock" ]; }
song_analysed() {
  (cd "$folder" && wine songlib.exe show "$1" </dev/null 2>/dev/null) | tr -d '\r' | grep -qx $'analysis\tanalysed'
}
check "the library watch of the Run key starts, its log beside the catalog" start_watch
check "songlib.exe watch runs" watch_runs
# A console window would be on the display, titled with songlib.exe's path.
check "with no console window" test -z "$(xdotool search --onlyvisible --name songlib 2>/dev/null)"
e2e_song "$WORK/made/Late Arrival.mp3" 12 rock "Late Arrival" "The Squares" "Later" Rock 1996
cp "$WORK/made/Late Arrival.mp3" "$WORK/music/"
check_wait "a song copied into the music folder reaches the catalog, analysed" 90 song_analysed 'Late Arrival.mp3'

# The watcher as Windows starts it at log-on, with quicker looks at the player.
printf '%s\r\n' DelayBeforeSongCheck=1000 SongCheckInterval=500 >>"$folder/sentrel.cfg"
e2e_start_player $ADDRESS
SENTREL_LOG=$folder/sentrel.log
wine "$(tr -d '"' <<<"$autostart")" </dev/null >"$WORK/sentrel.out" 2>&1 &
WATCHER=$!
check_wait "the watcher of the Run key starts" 60 e2e_logged '[monitorFiles] Entering monitoring loop'
sleep 1.2  # access times count in whole seconds: a read within the baseline's second is not seen
reason=$(one_request $ADDRESS "$WORK/ATCommand/Auto Generated Playlist.m3u")
check "one request from the trigger to the mix playing${reason:+: $reason}" test -z "$reason"
check "the watcher's log holds none of the library watch's lines" test "$(grep -c 'the scan at start' "$SENTREL_LOG")" = 0

# Installed again over the running watcher and library watch, as an update is:
# they end first.
install
check "installed again while the watcher and the library watch run" test $CODE = 0
check_wait "the running watcher ends for it" 10 ended $WATCHER
check_wait "the library watch ends for it" 10 ended $WATCH
check "no watch runs" no_watch_runs
check "having stopped in order" test "$(watch_logged_count stopped)" = 1
check "the settings stay as they were" cfg_has "$folder" SongCheckInterval=500
wine "$(tr -d '"' <<<"$autostart")" </dev/null >"$WORK/sentrel.out" 2>&1 &
WATCHER=$!
check_wait "the watcher starts again" 60 e2e_logged '[monitorFiles] Entering monitoring loop'
check "the library watch starts again" start_watch
# Ended from outside, as by the Task Manager: the watch goes with it.
kill -9 "$WATCH"
wait "$WATCH" 2>/dev/null
check_wait "songlib-watch.exe killed, its watch ends too" 10 no_watch_runs
check "the library watch starts once more" start_watch

check "the uninstaller ends" uninstall "$folder" HKCU
check_wait "the running watcher ends with it" 10 ended $WATCHER
check_wait "and the library watch" 10 ended $WATCH
check "no watch is left running" no_watch_runs
check "which stopped in order" test "$(watch_logged_count stopped)" = 2
# The catalog with its write-ahead log, when one is left.
kept() {
  [ "$(cd "$folder" && ls -A | grep -vxE 'songlib\.db(-wal|-shm)?' | tr '\n' ' ')" = \
    'sentrel.cfg songlib-watch.log songlib.db-watch.json ' ]
}
check "nothing is left but the settings, the catalog and the watch's log and state" kept
cp "$folder/songlib-watch.log" "$WORK/songlib-watch.log" 2>/dev/null
check "and the catalog" test -f "$folder/songlib.db"
check "no Start-menu entries" test ! -e "$menu"
check "no Run key" no_value "$RUN" sentrel
check "for either program" no_value "$RUN" songlib-watch
check "of sentrel's keys only the music folder and share of the catalog" test \
  "$(wine reg query 'HKCU\Software\sentrel' </dev/null 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { print $1 }' | tr '\n' ' ')" \
  = 'MusicFolder MusicShare '

install
check "installed again over what was kept" test $CODE = 0
check "the kept settings stay" cfg_has "$folder" SongCheckInterval=500
check "uninstalled with /PURGE" uninstall "$folder" HKCU /PURGE
check "nothing is left" test ! -e "$folder"
check "no keys of sentrel" no_key 'HKCU\Software\sentrel'

# --- For all users -----------------------------------------------------------------
install /AllUsers /NOAUTOSTART
check "the installer for all users ends with 0" test $CODE = 0
folder=$(windows_folder ProgramFiles)/sentrel
check "it puts the programs into Program Files\\sentrel" lists "$folder" "$programs_listed"
check "the uninstaller is the machine's" has_key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\sentrel'
check "/NOAUTOSTART: no Run key" no_value "$MACHINE_RUN" sentrel
check "for either program" no_value "$MACHINE_RUN" songlib-watch
check "uninstalled with /PURGE" uninstall "$folder" HKLM /PURGE
check "nothing is left" test ! -e "$folder"
check "no keys of sentrel" no_key 'HKLM\Software\sentrel'

# --- A music folder that is not there ----------------------------------------------
wine "$setup" /S "/MUSIC=$(windows_path "$WORK/no music")" '/SHARE=\\PC\music' </dev/null >"$WORK/setup.out" 2>&1
CODE=$?
check "a music folder that is not there: the installer ends with 2" test $CODE = 2
folder=$(windows_folder LOCALAPPDATA)/Programs/sentrel
check "having installed the programs all the same" test -f "$folder/sentrel.exe"
# Without a library the library watch of the Run key waits for one.
wine "$(tr -d '"' <<<"$watch_autostart")" </dev/null >"$WORK/watch.out" 2>&1 &
WATCH=$!
check_wait "without a library the library watch waits for one" 30 watch_logged_times "waiting for the library" 1
check "running no watch meanwhile" no_watch_runs
(cd "$folder" && wine songlib.exe root add "$(windows_path "$WORK/music")" '\\PC\music' </dev/null >"$WORK/root.out" 2>&1)
check_wait "the library made, the watch follows it" 60 watch_logged_times "the scan at start" 1
cp "$folder/songlib-watch.log" "$WORK/songlib-watch-waiting.log" 2>/dev/null
check "the uninstaller ends" uninstall "$folder" HKCU /PURGE
check_wait "and the library watch with it" 10 ended $WATCH
check "nothing is left" test ! -e "$folder"
if [ "$FAILURES" -ne 0 ]; then
  [ -f "${SENTREL_LOG:-}" ] && { echo "--- sentrel.log"; cat "$SENTREL_LOG"; }
  for log in "$WORK"/songlib-watch*.log; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; }; done
  echo "--- the last installer's output"; cat "$WORK/setup.out"
fi
done_testing
