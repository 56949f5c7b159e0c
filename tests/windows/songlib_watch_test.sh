#!/usr/bin/env bash
# songlib.exe watch under Wine follows a folder: a song copied into a new folder
# below the root is taken in and analysed without a command, a renamed one keeps
# its analysis, a deleted one leaves; the log goes to the file --log names, and
# songlib status tells that the watch runs. The catalog is in a folder whose name
# goes beyond ASCII, as a user's own folders may be. (Wine follows only folders
# made after the watch began, so the songs go into a new folder.)
#   songlib_watch_test.sh WINDOWS_BIN
set -u
export LC_ALL=C.UTF-8
win_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
watch_pid=
trap '[ -n "$watch_pid" ] && kill -9 "$watch_pid" 2>/dev/null; rm -rf "$WORK"' EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
prefix=${WINEPREFIX:-$(bash "$here/wine_prefix.sh")} || exit 1
songlib() { bash "$here/wine_run.sh" "$win_bin/songlib.exe" --db "$(windows_path "$WORK/$library/songlib.db")" "$@"; }
failures=0
check() {  # check WHAT SECONDS COMMAND...
  local what=$1 seconds=$2
  shift 2
  local end=$((SECONDS + seconds))
  while ! "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $end ] && { echo "FAIL $what"; failures=$((failures + 1)); return 1; }
    sleep 0.5
  done
  echo "ok   $what"
}
listed() { songlib list | tr -d '\r' | grep -qF "$1"; }
not_listed() { ! songlib list | tr -d '\r' | grep -qF "$1"; }
analysed() { songlib show "$1" | tr -d '\r' | grep -qx $'analysis\tanalysed'; }

library='Zoë Ünï'
mkdir -p "$WORK/music" "$WORK/made" "$WORK/$library"
sox -q -n -r 22050 -c 1 "$WORK/made/one.wav" synth 12 pinknoise vol 0.3 || exit 1
lame --quiet --ta "The Band" --tt One --tg Rock "$WORK/made/one.wav" "$WORK/made/one.mp3" || exit 1
songlib root add "$(windows_path "$WORK/music")" '\\PC\music' >/dev/null || exit 1
songlib set watch.quiet 2 >/dev/null || exit 1
LC_ALL=C.UTF-8 WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wine "$win_bin/songlib.exe" --db "$(windows_path "$WORK/$library/songlib.db")" watch --priority=normal \
  --log "$(windows_path "$WORK/watch.log")" </dev/null >"$WORK/watch.out" 2>&1 &
watch_pid=$!
check "the watch starts and logs to its file" 60 grep -q "the scan at start" "$WORK/watch.log"
check "status says the watch runs" 20 bash -c "$(declare -f songlib windows_path); WORK='$WORK' win_bin='$win_bin' here='$here' library='$library'; songlib status | grep -q '^Watch: *running'"
mkdir -p "$WORK/music/New"
cp "$WORK/made/one.mp3" "$WORK/music/New/one.mp3"
check "a song copied in is taken in and analysed" 60 analysed 'New\one.mp3'
mv "$WORK/music/New/one.mp3" "$WORK/music/New/renamed.mp3"
check "a renamed song follows its name" 60 listed 'New\renamed.mp3'
check "and keeps its analysis" 5 analysed 'New\renamed.mp3'
grep -q 'moved (analysis kept)' "$WORK/watch.log" && echo "ok   the log tells the move" ||
  { echo "FAIL the log tells the move"; failures=$((failures + 1)); }
rm "$WORK/music/New/renamed.mp3"
check "a deleted song leaves the catalog" 60 not_listed 'New\renamed.mp3'
kill -9 "$watch_pid"
watch_pid=
if [ $failures -gt 0 ]; then
  echo "--- watch log"
  tr -d '\r' <"$WORK/watch.log"
  cat "$WORK/watch.out"
  exit 1
fi
