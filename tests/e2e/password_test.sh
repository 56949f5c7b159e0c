#!/usr/bin/env bash
# A password on the players: every request carries it, and a player with another
# password refuses the watcher's requests without stopping the watcher.
set -u
source "$(dirname "$0")/common.sh"
A=127.0.13.2
B=127.0.13.3
e2e_require_port80 $A

e2e_make_music "$WORK/music"
e2e_install
e2e_player_dir $A
e2e_player_dir $B
e2e_settings "${FAST_SETTINGS[@]}" 'ATPassword=open sesame' UserTimeout=3000
e2e_start_player $A 'open sesame' || exit 1
e2e_start_player $B 'another word' || exit 1
e2e_start_watcher || exit 1

# B's request: refused by B, it ends at the first refusal.
e2e_control $B play "\\\\PC\\ATCommand\\$B\\$TRIGGER" >/dev/null
check_wait "player B's trigger starts a request" 5 e2e_logged 'Initiating playlist generation sequence'
check_wait "player B refuses the watcher's password" 5 grep -q ' 401 ' "$WORK/atsim-$B.log"
check_wait "the request for B ends at the refusal" 5 e2e_logged \
  "[logAccess] Warning: Sequence for $B ended, the player refused the request"
check "B is asked nothing more" test "$(grep -c ' GET ' "$WORK/atsim-$B.log")" = 1
check "each refusal is logged with the host, naming ATPassword" e2e_logged \
  "[ATCommand] Warning: $B answered HTTP/1.0 401 Unauthorized: ATPassword does not match the player's password"
check "player B's display is unchanged" bash -c "curl -s http://$B:8080/control/display | grep -qx 'Messages=0'"
check "the watcher still runs" kill -0 "$WATCHER"

# A's request, with the right password, goes the whole road.
e2e_control $A play "\\\\PC\\ATCommand\\$A\\$TRIGGER" >/dev/null
check_wait "player A's trigger starts a request" 5 e2e_requests_have $A 'GET /apimsg.asp?line1=Choose+a+song'
e2e_control $A play '\\PC\music\Electronic\Pulse.mp3' >/dev/null
check_wait "the whole road works with the password" 15 e2e_requests_have $A 'GET /apicmd.asp?cmd=play'
auth=$(printf ':open sesame' | base64)
total=$(e2e_control $A requests | tr -d '\r' | grep -ac '^GET ')
carried=$(e2e_control $A requests | tr -d '\r' | grep -acx "Authorization: Basic $auth")
check "every request carries the password ($carried of $total)" test "$total" -gt 5 -a "$carried" = "$total"
check "the password is never logged" bash -c "! grep -q 'open sesame' '$WORK/sentrel/sentrel.log'"
done_testing
