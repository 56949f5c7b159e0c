#!/usr/bin/env bash
# Players that take requests and never answer, refuse the connection or refuse
# the password delay another player's trigger by at most one call's time limit
# (5 s), however many of them there are: each ends its own request at its first
# call, one that did not answer is not called again for a while, and the other
# player's request then goes ahead.
set -u
source "$(dirname "$0")/common.sh"
HUNG=(127.0.16.2 127.0.16.4 127.0.16.5 127.0.16.6 127.0.16.7 127.0.16.8)
OFF=127.0.16.9       # nothing listens there: the connection is refused
REFUSING=127.0.16.10 # answers 401 to everything
P=127.0.16.3
LIMIT_MS=5000
e2e_require_port80 $P

mkdir -p "$WORK/music"
e2e_install
for h in "${HUNG[@]}" $OFF $REFUSING $P; do e2e_player_dir $h; done
e2e_settings "${FAST_SETTINGS[@]}"
for h in "${HUNG[@]}"; do
  "$BIN/scripted_player" --address $h --hang --requests "$WORK/hung-requests-$h" --ready-file "$WORK/hung-ready-$h" &
  PIDS+=($!)
done
printf 'HTTP/1.0 401 Unauthorized\r\n\r\n' >"$WORK/refused.reply"
"$BIN/scripted_player" --address $REFUSING --reply "$WORK/refused.reply" --requests "$WORK/refusing-requests" \
  --ready-file "$WORK/refusing-ready" &
PIDS+=($!)
for h in "${HUNG[@]}" refusing; do
  [ "$h" = refusing ] && f="$WORK/refusing-ready" || f="$WORK/hung-ready-$h"
  e2e_wait 5 test -s "$f" || { echo "FAIL: the player $h did not start"; exit 1; }
done
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

# One hung player opens its trigger; the watcher's first call to it hangs.
cat "$WORK/ATCommand/${HUNG[0]}/$TRIGGER" >/dev/null
check_wait "the hung player gets its first call" 5 grep -q 'cmd=stop' "$WORK/hung-requests-${HUNG[0]}"
# Meanwhile every other bad player opens its trigger, then the good one.
for h in "${HUNG[@]:1}" $OFF $REFUSING; do cat "$WORK/ATCommand/$h/$TRIGGER" >/dev/null; done
sleep 0.3
check_served_within $P $LIMIT_MS
check_wait "and its request goes ahead" 5 e2e_requests_have $P 'GET /apimsg.asp?line1=Choose+a+song'
check "the first hung player got one call only" test "$(grep -c GET "$WORK/hung-requests-${HUNG[0]}")" = 1
check "its request ended with a line" e2e_logged \
  "Sequence for ${HUNG[0]} ended, the player did not answer within 5000 ms"
calls=0
for h in "${HUNG[@]:1}"; do calls=$((calls + $(grep -c GET "$WORK/hung-requests-$h" 2>/dev/null || true))); done
check "the other hung players got one call each at most ($calls)" test "$calls" -le 5
check "the player that is off started no request" bash -c "! grep -q 'Sequence for $OFF' '$WORK/sentrel/sentrel.log'"
check "the refusing player got its status asked at most ($(grep -c GET "$WORK/refusing-requests"))" \
  test "$(grep -c GET "$WORK/refusing-requests")" -le 1

# A player that did not answer rests: its trigger, read again, is not served.
cat "$WORK/ATCommand/${HUNG[0]}/$TRIGGER" >/dev/null
check_wait "a resting player's trigger is not served, said once" 5 e2e_logged \
  "The trigger of ${HUNG[0]} is not served: the player did not answer within 5000 ms"
check "and it gets no call" test "$(grep -c GET "$WORK/hung-requests-${HUNG[0]}")" = 1
done_testing
