#!/usr/bin/env bash
# Two players: while one request runs, the second player that opens its trigger is
# told that someone else is making a playlist; a request without a choice ends
# with the timeout message.
set -u
source "$(dirname "$0")/common.sh"
A=127.0.12.2
B=127.0.12.3
e2e_require_port80 $A

e2e_make_music "$WORK/music"
e2e_install
e2e_player_dir $A
e2e_player_dir $B
e2e_settings "${FAST_SETTINGS[@]}" UserTimeout=4000
e2e_start_player $A || exit 1
e2e_start_player $B || exit 1
e2e_start_watcher || exit 1

e2e_control $A play "\\\\PC\\ATCommand\\$A\\$TRIGGER" >/dev/null
check_wait "player A starts a request" 5 e2e_logged 'Initiating playlist generation sequence'
e2e_control $B play "\\\\PC\\ATCommand\\$B\\$TRIGGER" >/dev/null
check_wait "player B gets the busy message" 5 e2e_requests_have $B \
  'GET /apimsg.asp?line1=Someone+is+currently+making+a+playlist&line2=on+another+AudioTron%2E++Please+try+again%2E&timeout=3'
check "player B is not stopped" bash -c "! curl -s http://$B:8080/control/requests | grep -qa 'cmd=stop'"

check_wait "no choice within UserTimeout: the timeout message on A" 10 e2e_requests_have $A \
  "GET /apimsg.asp?line1=It%27s+been+awhile+and+you+haven%27t+chosen&line2=a+song%2E++You%27ll+need+to+start+over+now%2E&timeout=3"
check "A's display shows it" bash -c "curl -s http://$A:8080/control/display | grep -qF \"Line1=It's been awhile\""

# After the timeout the next trigger, from B now, starts a request of its own.
e2e_control $B play "\\\\PC\\ATCommand\\$B\\$TRIGGER" >/dev/null
check_wait "then player B can start one" 5 e2e_requests_have $B 'GET /apimsg.asp?line1=Choose+a+song'
done_testing
