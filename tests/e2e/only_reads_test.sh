#!/usr/bin/env bash
# Only a read of the trigger starts a sequence: written in place, touched, its
# modification time set, saved over by an editor (a copy renamed into place) or
# its player folder removed and made again, it sets the baseline and the player
# is left alone; the player's read after all that is seen.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.32.2
e2e_require_port80 $P

mkdir -p "$WORK/music"
e2e_install
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1
trigger="$WORK/ATCommand/$P/$TRIGGER"

# none_after WHAT: WHAT started no sequence and sent the player nothing.
none_after() {
  sleep 1.2
  check "$1 starts nothing" bash -c "! grep -qF 'Initiating playlist generation sequence' '$WORK/sentrel/sentrel.log'"
  check "$1 leaves the player alone" test -z "$(e2e_requests $P)"
}

printf 'please wait.wav\r\n' >"$trigger"
none_after "a write in place"
touch "$trigger"
none_after "a touch"
touch -m -d '2001-09-09 01:46:40' "$trigger"
none_after "a modification time set"
printf 'please wait.wav\r\n' >"$trigger.swp" && mv "$trigger.swp" "$trigger"
none_after "an editor's save"
rm -rf "$WORK/ATCommand/$P" && e2e_player_dir $P
none_after "the player folder made again"

e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the player's read starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
check_wait "and stops the player" 5 e2e_requests_have $P 'GET /apicmd.asp?cmd=stop'
done_testing
