#!/usr/bin/env bash
# A player that takes requests and never answers delays another player's trigger
# by at most one call's time limit (5 s), and the other player's request then
# goes ahead.
set -u
source "$(dirname "$0")/common.sh"
HUNG=127.0.16.2
P=127.0.16.3
LIMIT_MS=5000
e2e_require_port80 $P

mkdir -p "$WORK/music"
e2e_install
e2e_player_dir $HUNG
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}"
"$BIN/scripted_player" --address $HUNG --hang --requests "$WORK/hung-requests" --ready-file "$WORK/hung-ready" &
PIDS+=($!)
e2e_wait 5 test -s "$WORK/hung-ready" || { echo "FAIL: the hung player did not start"; exit 1; }
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

# The hung player opens its trigger; the watcher's first call to it hangs.
cat "$WORK/ATCommand/$HUNG/$TRIGGER" >/dev/null
check_wait "the hung player gets its first call" 5 grep -q 'cmd=stop' "$WORK/hung-requests"
# Meanwhile the other player opens its trigger.
check_served_within $P $LIMIT_MS
check_wait "and its request goes ahead" 5 e2e_requests_have $P 'GET /apimsg.asp?line1=Choose+a+song'
check "the hung player got one call only" test "$(grep -c GET "$WORK/hung-requests")" = 1
check "its request ended with a line" e2e_logged "Sequence for $HUNG ended, the player did not answer within 5000 ms"
done_testing
