#!/usr/bin/env bash
# A generator that never ends is ended at PlaylistGeneratorTimeout and the run
# fails, while the other players are answered again; a generator that leaves a
# child holding its standard error does not hold the watcher; one that floods its
# standard error does not flood the log.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.19.2
B=127.0.19.3
e2e_require_port80 $P

e2e_song "$WORK/music/Rock/Song.mp3" 2 rock "Song" "Band" "Album" Rock 2000
mkdir -p "$WORK/sentrel"
cp "$BIN/sentrel" "$WORK/sentrel/"
# The generator does what the file "mode" beside it says.
cat >"$WORK/sentrel/scripted-generator" <<'EOF'
#!/bin/sh
dir=$(dirname "$0")
echo $$ >"$dir/generator.pid"
case $(cat "$dir/mode") in
  endless) exec sleep 60 ;;
  child)
    sleep 60 &
    echo $! >"$dir/child.pid"
    printf 'not mixable\r\n' >"$(sed -n 4p "$1" | tr -d '\r')"
    echo "left a child behind" >&2 ;;
  flood)
    yes 'the generator says this again' | head -n 250000 | awk '{ print NR ": " $0 }' >&2
    printf 'not mixable\r\n' >"$(sed -n 4p "$1" | tr -d '\r')" ;;
esac
EOF
chmod +x "$WORK/sentrel/scripted-generator"
e2e_player_dir $P
e2e_player_dir $B
e2e_settings "${FAST_SETTINGS[@]}" UserTimeout=4000 PlaylistGeneratorFilename=scripted-generator \
  PlaylistGeneratorTimeout=1500
e2e_start_player $P || exit 1
e2e_start_player $B || exit 1
e2e_start_watcher || exit 1
running() { kill -0 "$(cat "$1")" 2>/dev/null; }
sequences_are() { test "$(e2e_log_count 'Initiating playlist generation sequence')" = "$1"; }

# A generator that never ends.
echo endless >"$WORK/sentrel/mode"
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
e2e_control $P play '\\PC\music\Rock\Song.mp3' >/dev/null
check_wait "the generator runs" 10 test -s "$WORK/sentrel/generator.pid"
start=$(date +%s%N)
# Meanwhile another player opens its trigger.
e2e_control $B play "\\\\PC\\ATCommand\\$B\\$TRIGGER" >/dev/null
check_wait "the run fails at the time limit" 10 e2e_requests_have $P \
  'GET /apimsg.asp?line1=Playlist+generation+failed%3A&line2=Unable+to+open+result+file%2E&timeout=5'
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the run ended $ms ms after the generator started (limit 1500 ms)"
check "within the limit and its grace ($ms ms)" test "$ms" -lt 3500
check "the generator is ended" bash -c "! kill -0 $(cat "$WORK/sentrel/generator.pid") 2>/dev/null"
check "the time limit is logged" e2e_logged \
  '[generatePlaylist] Error: The generator did not end within 1500 ms (PlaylistGeneratorTimeout) and was ended'
# The watcher polls again: the other player's trigger, seen now, starts its request.
check_wait "the other player is served again" 5 e2e_requests_have $B 'GET /apimsg.asp?line1=Choose+a+song'
check_wait "whose request ends unanswered" 8 e2e_logged "No song chosen on $B"

# A generator that leaves a child holding its standard error: its result is read
# as soon as it has ended.
echo child >"$WORK/sentrel/mode"
rm -f "$WORK/sentrel/generator.pid"
sleep 1.2
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "a new sequence starts" 5 sequences_are 3
e2e_control $P clear-requests >/dev/null
e2e_control $P play '\\PC\music\Rock\Song.mp3' >/dev/null
check_wait "the generator runs" 10 test -s "$WORK/sentrel/child.pid"
start=$(date +%s%N)
check_wait "its result is read while its child lives" 5 e2e_requests_have $P \
  'GET /apimsg.asp?line1=Sorry%2C+the+song+you+chose+was+not'
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the result was read $ms ms after the generator started"
check "the child still runs" running "$WORK/sentrel/child.pid"
check "what the generator said is logged" e2e_logged '[generatePlaylist] left a child behind'
kill "$(cat "$WORK/sentrel/child.pid")" 2>/dev/null

# A generator that writes 250,000 lines: the first 100 and the last 20 reach the
# log, with one line for the rest.
echo flood >"$WORK/sentrel/mode"
check_wait "the request ends unanswered" 8 bash -c "test \$(grep -c 'No song chosen on $P' '$WORK/sentrel/sentrel.log') = 1"
sleep 1.2
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "a new sequence starts" 5 sequences_are 4
e2e_control $P play '\\PC\music\Rock\Song.mp3' >/dev/null
check_wait "the flooding generator's run ends" 20 bash -c \
  "test \$(grep -c 'line1=Sorry%2C+the+song' <(curl -s http://$P:8080/control/requests)) -ge 2"
check "its first lines are logged" e2e_logged '[generatePlaylist] 100: the generator says this again'
check "and its last ones" e2e_logged '[generatePlaylist] 250000: the generator says this again'
check "one line for the rest" e2e_logged "[generatePlaylist] ... 249880 lines of the generator's output left out ..."
check "no more of them ($(e2e_log_count 'the generator says this again'))" \
  test "$(e2e_log_count 'the generator says this again')" = 120
done_testing
