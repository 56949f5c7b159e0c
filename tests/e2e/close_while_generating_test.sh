#!/usr/bin/env bash
# Closing the watcher while the generator runs ends it within the grace period.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.14.2
e2e_require_port80 $P

mkdir -p "$WORK/music/Rock"
e2e_song "$WORK/music/Rock/Slow.mp3" 2 rock "Slow" "Someone" "Album" Rock 2000
e2e_install
# A generator that takes its time.
printf '#!/bin/sh\necho $$ >"$(dirname "$0")/generator.pid"\nexec sleep 30\n' >"$WORK/sentrel/slow-generator"
chmod +x "$WORK/sentrel/slow-generator"
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}" PlaylistGeneratorFilename=slow-generator
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
e2e_control $P play '\\PC\music\Rock\Slow.mp3' >/dev/null
check_wait "the generator runs" 10 test -s "$WORK/sentrel/generator.pid"
start=$(date +%s%N)
kill -TERM "$WATCHER"
wait "$WATCHER"
code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
check "exit code 0" test "$code" = 0
check "ended within the grace period ($elapsed_ms ms)" test "$elapsed_ms" -lt 4000
check "with the warning line" e2e_logged "Warning: Monitoring thread didn't terminate in time.. exiting anyway"
kill "$(cat "$WORK/sentrel/generator.pid")" 2>/dev/null
done_testing
