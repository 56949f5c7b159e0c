#!/usr/bin/env bash
# A song that is not in the library and cannot be read into it: the failed
# message, the request goes on, and a 4-minute song copied in after the last
# scan then mixes at the first try (the time from the player's song to play is
# printed).
set -u
source "$(dirname "$0")/common.sh"
P=127.0.11.2
e2e_require_port80 $P

e2e_make_music "$WORK/music"
e2e_install
# Added after the scan: the player can play them, the library does not know them;
# the first is no music file.
e2e_song "$WORK/music/New/Unknown.mp3" 240 rock "Unknown" "Nobody" "None" Rock 2020
head -c 8192 /dev/zero >"$WORK/music/New/Broken.mp3"
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
e2e_control $P play '\\PC\music\New\Broken.mp3' >/dev/null
check_wait "the player shows the failed message" 15 e2e_requests_have $P \
  'GET /apimsg.asp?line1=Sorry%2C+the+song+you+chose+was+not&line2=mixable%2E++Please+choose+another+one%2E&timeout=5'
check "nothing is queued" bash -c "! curl -s http://$P:8080/control/requests | grep -qa apiqfile"

check "the log says why" e2e_logged 'Vorblend: New\Broken.mp3 is new to the library and could not be read'

e2e_control $P play '\\PC\music\New\Unknown.mp3' >/dev/null
check_wait "a new song in the same request succeeds" 30 e2e_logged 'Successfully created playlist!'
check "the log says it was taken in" e2e_logged 'Vorblend: New\Unknown.mp3 was new to the library'
check "still the first request" test "$(e2e_log_count 'Initiating playlist generation sequence')" = 1
check_wait "the new playlist plays" 5 bash -c \
  "curl -s http://$P:8080/control/queue | head -1 | grep -qxF '* \\\\PC\\music\\New\\Unknown.mp3'"
# The log's stamps are milliseconds since the start.
stamp() { grep -F -- "$1" "$WORK/sentrel/sentrel.log" | tail -1 | sed 's/^\[\([0-9]*\)\].*/\1/'; }
echo "the new song, from the player's song to play: $(($(stamp 'Issuing play command') - $(stamp 'File is playing: Unknown.mp3'))) ms"
done_testing
