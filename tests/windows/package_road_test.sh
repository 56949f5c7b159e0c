#!/usr/bin/env bash
# The release zip of the built programs (scripts/package-windows.sh), unpacked
# into C:\Program Files\sentrel\ (a folder with blanks) of a Wine prefix of its
# own: songlib.exe makes the catalog beside itself, sentrel.exe reads the sample
# settings with a few lines added, and two requests go their road with the
# simulated player, from the trigger to the mix playing: one with a seed beyond
# ASCII, which the player names in the PC's code page.
#   package_road_test.sh WINDOWS_BIN LINUX_BIN
# LINUX_BIN holds the simulated player (atsim). Needs Xvfb, trayer and xdotool.
# Skipped (77) without the player, or where port 80 cannot be bound.
set -euo pipefail
programs=$1 BIN=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$BIN/atsim" ]; then
  echo "SKIP: no simulated player in $BIN (scripts/build.sh builds it)"
  exit 77
fi
export LC_ALL=C.UTF-8
WORK=$(mktemp -d)
source "$here/../e2e/lib.sh"
source "$here/one_request.sh"
prefix=$WORK/prefix
finish() {
  e2e_cleanup
  # Ends this test's Wine server, and with it every program of its prefix.
  [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }
e2e_require_port80 127.0.0.2

zip=$(bash "$here/../../scripts/package-windows.sh" --programs "$programs" --output "$WORK" 2>"$WORK/package.log" |
  tail -n 1) || fail "no zip: $(cat "$WORK/package.log")"

# A prefix of its own, so that its Wine server, which makes the program's
# sockets, runs in this test's network.
cp -a "$(bash "$here/wine_prefix.sh")" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# A desktop for the watcher's hidden window and tray icon: a virtual screen of its
# own with a tray, there before Wine's session starts.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x16 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
e2e_wait 10 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(cat "$WORK/display")
trayer --edge top --align right --widthtype request --height 24 >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
e2e_wait 10 xdotool search --class trayer || fail "no tray: $(cat "$WORK/trayer.log")"

folder="$prefix/drive_c/Program Files/sentrel"
unzip -q "$zip" -d "$prefix/drive_c/Program Files"
for file in sentrel.exe Vorblend.exe songlib.exe songlib-watch.exe sentrel.cfg README-Windows.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [ -f "$folder/$file" ] || fail "the zip holds no sentrel/$file"
done

# The library, made as README-Windows.txt says, in the program's folder.
e2e_make_music "$WORK/music"
# And a song whose name goes beyond ASCII, which the PC's players name in its code
# page (Wine's here: Windows-1252).
e2e_song "$WORK/music/Rock/Café Ünïcode.mp3" 12 rock "Café" "Ünïcode Band" "Äccents" Rock 2003
export E2E_CODE_PAGE=WINDOWS-1252
songlib() { (cd "$folder" && wine songlib.exe "$@" </dev/null >"$WORK/songlib.out" 2>&1) || { cat "$WORK/songlib.out"; fail "songlib $*"; }; }
songlib root add "$(windows_path "$WORK/music")" '\\PC\music'
songlib scan
songlib analyse
[ -f "$folder/songlib.db" ] || fail "songlib.exe made no catalog beside itself"

# The player's folder, and the settings: the sample with the lines a user adds.
e2e_player_dir 127.0.0.2
printf '%s\r\n' "BaseMonitorDir=$(windows_path "$WORK/ATCommand")" \
  "PlaylistOutputFilename=$(windows_path "$WORK/ATCommand/Auto Generated Playlist.m3u")" \
  DelayBeforeSongCheck=1000 SongCheckInterval=500 >>"$folder/sentrel.cfg"

e2e_start_player 127.0.0.2
# The watcher as a user starts it; Wine may take a while on a busy machine.
SENTREL_LOG="$folder/sentrel.log"
wine "$folder/sentrel.exe" </dev/null >"$WORK/sentrel.out" 2>&1 &
PIDS+=($!)
e2e_wait 60 e2e_logged '[monitorFiles] Entering monitoring loop' ||
  { cat "$folder/sentrel.log" "$WORK/sentrel.out" 2>/dev/null; fail "sentrel.exe did not start"; }
sleep 1.2  # access times count in whole seconds: a read within the baseline's second is not seen

reason=$(one_request 127.0.0.2 "$WORK/ATCommand/Auto Generated Playlist.m3u") ||
  { cat "$folder/sentrel.log"; fail "$reason"; }
# A seed beyond ASCII: the player names it in the code page, the watcher hands
# that name to the generator, and the mix's entries open the right files.
reason=$(one_request 127.0.0.2 "$WORK/ATCommand/Auto Generated Playlist.m3u" '\\PC\music\Rock\Café Ünïcode.mp3') ||
  { cat "$folder/sentrel.log"; fail "$reason"; }
echo "two requests (one with a seed beyond ASCII) from trigger to music with the programs of $(basename "$zip") in C:\\Program Files\\sentrel"
