#!/usr/bin/env bash
# The road of one request with the Windows programs: sentrel.exe and Vorblend.exe
# under Wine, installed in a folder whose path has blanks, a simulated player
# (the Linux atsim) on loopback port 80 and a catalog made by the Linux songlib.
# The same request is made first with the Linux watcher; the player must receive
# the same requests, byte for byte, from both.
#   road_test.sh LINUX_BIN WINDOWS_BIN
# With SENTREL_SCREENSHOT=FILE the log view after the request is kept as a
# picture there.
set -u
if [ ! -x "$1/atsim" ] || [ ! -x "$1/songlib" ]; then
  echo "SKIP: no Linux build in $1 (scripts/build.sh makes it)"
  exit 77
fi
source "$(dirname "$0")/../e2e/common.sh" "$1"
source "$(dirname "$0")/desktop.sh"
WIN_BIN=$(cd "$2" && pwd)
LINUX_PLAYER=127.0.11.2
WINDOWS_PLAYER=127.0.11.3
e2e_require_port80 $LINUX_PLAYER
trap 'desktop_stop; finish' EXIT

e2e_make_music "$WORK/music"
e2e_install
e2e_player_dir $LINUX_PLAYER
e2e_player_dir $WINDOWS_PLAYER
# The Windows install: the two programs and the catalog made on Linux, before
# the Linux run adds its mix to the catalog's history.
PROGRAM_DIR="$WORK/Program Files/sentrel"
mkdir -p "$PROGRAM_DIR"
cp "$WIN_BIN/sentrel.exe" "$WIN_BIN/Vorblend.exe" "$WORK/sentrel/songlib.db" "$PROGRAM_DIR/"

# request ADDRESS LOG: the trigger opened on the player, the placeholder seen,
# then a song chosen, until the player is told to play the mix; its raw requests
# end up in $WORK/requests-ADDRESS.
request() {
  local player=$1 log=$2
  e2e_start_player "$player" || exit 1
  e2e_control "$player" play "\\\\PC\\ATCommand\\$player\\$TRIGGER" >/dev/null
  check_wait "$player: the trigger starts a sequence" 10 \
    grep -qF '[logAccess] Playlist generation: Initiating playlist generation sequence' "$log"
  check_wait "$player: the placeholder is seen playing" 10 grep -qF 'File is playing: please wait.wav' "$log"
  e2e_control "$player" play '\\PC\music\Ambient\Drift.mp3' >/dev/null
  check_wait "$player: a mix is generated" 30 \
    grep -qF '[generatePlaylist] Playlist generation: Successfully created playlist!' "$log"
  check_wait "$player: the player is told to play" 10 e2e_requests_have "$player" 'GET /apicmd.asp?cmd=play'
  e2e_control "$player" requests >"$WORK/requests-$player"
  cp "$WORK/ATCommand/Auto Generated Playlist.m3u" "$WORK/playlist-$player.m3u"
}

# The Linux run, as the reference.
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_watcher || exit 1
request $LINUX_PLAYER "$WORK/sentrel/sentrel.log"
e2e_cleanup

# The Windows run: the same settings in Windows paths, the trigger's last access
# days ago (as any file not read for a while).
desktop_start
{
  printf 'BaseMonitorDir=%s\r\n' "$(windows_path "$WORK/ATCommand")"
  printf 'PlaylistOutputFilename=%s\r\n' "$(windows_path "$WORK/ATCommand/Auto Generated Playlist.m3u")"
  printf '%s\r\n' "${FAST_SETTINGS[@]}"
} >"$PROGRAM_DIR/sentrel.cfg"
touch -a -d '3 days ago' "$WORK/ATCommand/$WINDOWS_PLAYER/$TRIGGER"
log="$PROGRAM_DIR/sentrel.log"
wine "$PROGRAM_DIR/sentrel.exe" </dev/null >"$WORK/sentrel-exe.out" 2>&1 &
watcher=$!
check_wait "sentrel.exe starts and polls" 20 grep -qF '[monitorFiles] Entering monitoring loop' "$log"
check "it read its settings beside it" \
  grep -qF "[readConfigFile] Processed config file $(windows_path "$PROGRAM_DIR/sentrel.cfg")" "$log"
request $WINDOWS_PLAYER "$log"
check "the job names the path below the share" grep -qF 'Trying to match filename Ambient\Drift.mp3' "$log"
check "the generator is run from the folder with blanks" \
  grep -qF "Generating playlist via $(windows_path "$PROGRAM_DIR/Vorblend.exe")" "$log"

check "the player received the same requests from both watchers" \
  cmp "$WORK/requests-$LINUX_PLAYER" "$WORK/requests-$WINDOWS_PLAYER"
cmp -s "$WORK/requests-$LINUX_PLAYER" "$WORK/requests-$WINDOWS_PLAYER" ||
  diff <(tr -d '\r' <"$WORK/requests-$LINUX_PLAYER") <(tr -d '\r' <"$WORK/requests-$WINDOWS_PLAYER")
check "both generators wrote the same playlist" \
  cmp "$WORK/playlist-$LINUX_PLAYER.m3u" "$WORK/playlist-$WINDOWS_PLAYER.m3u"
check "its lines end with CR LF" test "$(head -c 6 "$WORK/playlist-$WINDOWS_PLAYER.m3u" | tr '\r\n' 'RN')" = "#M3URN"
check "the log's lines end with CR LF" test "$(head -1 "$log" | tail -c 2 | tr '\r\n' 'RN')" = "RN"
if [ -n "${SENTREL_SCREENSHOT:-}" ]; then
  # The log view after the request, for docs/windows.md.
  click_icon 1
  e2e_wait 5 bash -c "xdotool search --onlyvisible --name '^File Access Time Monitoring Server\$'" && sleep 0.5
  desktop_shot "$SENTREL_SCREENSHOT"
fi

# A close request (as Windows sends one at log-off) ends the watcher by the
# stop protocol, with exit code 0.
wine taskkill /im sentrel.exe >/dev/null 2>&1
check_wait "sentrel.exe ends on a close request" 10 grep -qF '[Main_OnClose] Exiting' "$log"
e2e_wait 10 bash -c "! kill -0 $watcher 2>/dev/null"
wait $watcher
check "with exit code 0" test $? = 0
if [ "$FAILURES" -ne 0 ]; then
  echo "--- sentrel.exe's log"; cat "$log"
  echo "--- its output"; cat "$WORK/sentrel-exe.out"
fi
done_testing
