#!/usr/bin/env bash
# Closing the watcher while the generator runs ends the generator and the
# watcher at once; while a call to a player that does not answer holds the
# watcher, it ends within the grace period.
set -u
source "$(dirname "$0")/common.sh"
# stop_watcher: SIGTERM to the watcher; sets code (its exit code) and elapsed_ms.
stop_watcher() {
  local start
  start=$(date +%s%N)
  kill -TERM "$WATCHER"
  wait "$WATCHER"
  code=$?
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
}

P=127.0.14.2
HUNG=127.0.14.3
e2e_require_port80 $P

mkdir -p "$WORK/music/Rock"
e2e_song "$WORK/music/Rock/Slow.mp3" 2 rock "Slow" "Someone" "Album" Rock 2000
e2e_install
# A generator that takes its time.
printf '#!/bin/sh\necho $$ >"$(dirname "$0")/generator.pid"\nexec sleep 30\n' >"$WORK/sentrel/slow-generator"
chmod +x "$WORK/sentrel/slow-generator"
e2e_player_dir $P
e2e_player_dir $HUNG
e2e_settings "${FAST_SETTINGS[@]}" PlaylistGeneratorFilename=slow-generator
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
e2e_control $P play '\\PC\music\Rock\Slow.mp3' >/dev/null
check_wait "the generator runs" 10 test -s "$WORK/sentrel/generator.pid"
stop_watcher
check "exit code 0" test "$code" = 0
check "ended at once ($elapsed_ms ms)" test "$elapsed_ms" -lt 1500
check "the generator is ended with it" bash -c "! kill -0 $(cat "$WORK/sentrel/generator.pid") 2>/dev/null"
check "it says so" e2e_logged "[generatePlaylist] The watcher is stopping: the generator was ended"
check "the monitoring thread ended in time" e2e_logged "[Main_OnClose] Exiting"

# A player that takes the watcher's call and never answers.
"$BIN/scripted_player" --address $HUNG --hang --requests "$WORK/hung-requests" --ready-file "$WORK/hung-ready" &
PIDS+=($!)
e2e_wait 5 test -s "$WORK/hung-ready" || { echo "FAIL: the hung player did not start"; exit 1; }
e2e_start_watcher || exit 1
cat "$WORK/ATCommand/$HUNG/$TRIGGER" >/dev/null
check_wait "the hung player gets a call" 5 grep -q 'cmd=stop' "$WORK/hung-requests"
stop_watcher
check "exit code 0" test "$code" = 0
check "ended within the grace period ($elapsed_ms ms)" test "$elapsed_ms" -lt 3000
check "with the warning line" e2e_logged "Warning: Monitoring thread didn't terminate in time.. exiting anyway"
done_testing
