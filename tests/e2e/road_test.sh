#!/usr/bin/env bash
# The road of one request over the real programs: trigger, song choice, mix,
# playlist queued and played; then the trigger again, seconds later.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.10.2
e2e_require_port80 $P

e2e_make_music "$WORK/music"
e2e_install
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

# The user opens the trigger playlist on the player.
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger starts a sequence" 5 e2e_logged '[logAccess] Playlist generation: Initiating playlist generation sequence'
check_wait "stop, clear and the choose message" 5 e2e_requests_have $P 'GET /apimsg.asp?line1=Choose+a+song'
first3=$(e2e_requests $P | head -3 | cut -d' ' -f2)
check "stop, then clear, then the choose message" test "$first3" = "/apicmd.asp?cmd=stop
/apicmd.asp?cmd=clear
/apimsg.asp?line1=Choose+a+song+to+generate+an+&line2=instant%2Dmix+playlist+from%2E&timeout=3"
check_wait "the placeholder is seen playing" 5 e2e_logged 'File is playing: please wait.wav'
check "the placeholder is no choice" bash -c "! grep -q 'Generating playlist via' '$WORK/sentrel/sentrel.log'"

# The user plays a song.
e2e_control $P clear-requests >/dev/null
e2e_control $P play '\\PC\music\Ambient\Drift.mp3' >/dev/null
check_wait "the song is seen and a mix generated" 15 e2e_logged '[generatePlaylist] Playlist generation: Successfully created playlist!'
check_wait "the player is told to play" 5 e2e_requests_have $P 'GET /apicmd.asp?cmd=play'
got=$(e2e_requests $P | cut -d' ' -f2 | grep -v apigetstatus)
want='/apicmd.asp?cmd=stop
/apicmd.asp?cmd=clear
/apimsg.asp?line1=Generating+playlist+from%3A&line2=Drift%2Emp3&timeout=10
/apiqfile.asp?type=list&file=Auto+Generated+Playlist%2Em3u
/apimsg.asp?line1=Playlist+generation+was+successful%2E&line2=Now+playing%3A+Auto+Generated+Playlist%2Em3u&timeout=3
/apicmd.asp?cmd=play'
check "the run's calls in order" test "$got" = "$want"
[ "$got" = "$want" ] || printf 'got:\n%s\n' "$got"
check "the job names the path below the share" grep -qF 'Trying to match filename Ambient\Drift.mp3' "$WORK/sentrel/sentrel.log"

playlist="$WORK/ATCommand/Auto Generated Playlist.m3u"
check "the playlist exists" test -f "$playlist"
check "it starts with #M3U" test "$(head -c 6 "$playlist" | tr '\r\n' 'RN')" = "#M3URN"
check "its first entry is the chosen song" test "$(sed -n 2p "$playlist" | tr -d '\r')" = '\\PC\music\Ambient\Drift.mp3'
entries=$(tail -n +2 "$playlist" | tr -d '\r')
check "it has more than the seed" test "$(printf '%s\n' "$entries" | wc -l)" -ge 3
check "the songs after the seed sound like it" \
  test "$(printf '%s\n' "$entries" | head -4 | grep -c '^\\\\PC\\music\\Ambient\\')" = 4
unresolved=0
while IFS= read -r entry; do
  local_path="$WORK/music/$(printf '%s' "${entry#\\\\PC\\music\\}" | tr '\\' '/')"
  [ -f "$local_path" ] || { echo "unresolvable entry: $entry"; unresolved=1; }
done <<<"$entries"
check "every entry is a UNC path the player can resolve" test $unresolved = 0
queue=$(e2e_control $P queue)
check "the player queued the playlist and plays its first entry" \
  test "$(printf '%s\n' "$queue" | head -1)" = '* \\PC\music\Ambient\Drift.mp3'
check "the player is playing" bash -c "curl -s http://$P:8080/control/state | tr -d '\r' | grep -qx 'State=Playing'"

# Seconds later the trigger is opened again: a file read twice on one day.
sleep 2
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger opened again starts a second sequence" 5 \
  bash -c "[ \$(grep -cF 'Initiating playlist generation sequence' '$WORK/sentrel/sentrel.log') -eq 2 ]"
done_testing
