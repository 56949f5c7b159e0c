#!/usr/bin/env bash
# Players that misbehave, each with a watcher of its own, all at once: during one
# short UserTimeout the player receives a bounded number of requests, the song
# that played before the trigger was read is no choice, and the log says what
# went wrong without flooding.
set -u
source "$(dirname "$0")/common.sh"
e2e_require_port80 127.0.15.2

mkdir -p "$WORK/music/Rock"
e2e_song "$WORK/music/Rock/Song.mp3" 2 rock "Song" "Someone" "Album" Rock 2000
e2e_install
# The generator as installed, counting its runs.
printf '#!/bin/sh\necho run >>"$(dirname "$0")/generator-runs"\nexec "$(dirname "$0")/Vorblend" "$@"\n' \
  >"$WORK/sentrel/counting-generator"
chmod +x "$WORK/sentrel/counting-generator"
printf 'HTTP/1.0 200 OK\r\n\r\n[Status]\r\nState=Stopped\r\nSourceID=\r\n[End Status]\r\n' >"$WORK/idle.reply"
printf 'HTTP/1.0 200 OK\r\n\r\n[Status]\r\nState=Playing\r\nSourceID=\\\\PC\\music\\Rock\\Unknown.mp3\r\n' \
  >"$WORK/unknown-song.reply"
printf 'HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm="AudioTron"\r\n\r\n' >"$WORK/refused.reply"
# Replies that are no HTTP reply, though they name a song.
printf 'garbage\r\n\r\n[Status]\r\nSourceID=\\\\PC\\music\\Rock\\Song.mp3\r\n' >"$WORK/nostatus.reply"
printf 'HTTP/1.0 2000000000000000000000 OK\r\n\r\n[Status]\r\nSourceID=\\\\PC\\music\\Rock\\Song.mp3\r\n' \
  >"$WORK/longcode.reply"
: >"$WORK/empty.reply"

# name, address, how the player answers
ROWS=(
  "idle       127.0.15.2 --reply $WORK/idle.reply"
  "playing    127.0.15.3 --reply $WORK/unknown-song.reply"
  "hung       127.0.15.4 --hang"
  "trickle    127.0.15.5 --trickle 1000"
  "flood      127.0.15.6 --flood 10000000"
  "refused    127.0.15.7 --reply $WORK/refused.reply"
  "nostatus   127.0.15.8 --reply $WORK/nostatus.reply"
  "longcode   127.0.15.9 --reply $WORK/longcode.reply"
  "empty      127.0.15.10 --reply $WORK/empty.reply"
)

start_row() {
  local name=$1 address=$2; shift 2
  local dir="$WORK/$name"
  mkdir -p "$dir/ATCommand/$address"
  cp -r "$WORK/sentrel" "$dir/sentrel"
  printf 'please wait.wav\r\n' >"$dir/ATCommand/$address/$TRIGGER"
  printf '%s\n' "BaseMonitorDir=$dir/ATCommand" "PlaylistOutputFilename=$dir/ATCommand/Mix.m3u" \
    "${FAST_SETTINGS[@]}" UserTimeout=4000 PlaylistGeneratorFilename=counting-generator ATPassword=wrong \
    >"$dir/sentrel/sentrel.cfg"
  "$BIN/scripted_player" --address "$address" --requests "$dir/requests" --ready-file "$dir/ready" "$@" \
    2>"$dir/player.err" &
  PIDS+=($!)
  "$dir/sentrel/sentrel" </dev/null >"$dir/sentrel.out" 2>&1 &
  PIDS+=($!)
}

row_log() { cat "$WORK/$1/sentrel/sentrel.log" 2>/dev/null; }
row_logged() { row_log "$1" | grep -qF -- "$2"; }
row_count() { row_log "$1" | grep -cF -- "$2"; }
row_requests() { grep -c -- "$2" "$WORK/$1/requests" 2>/dev/null; }
row_runs() { cat "$WORK/$1/sentrel/generator-runs" 2>/dev/null | wc -l; }

for row in "${ROWS[@]}"; do start_row $row; done
for row in "${ROWS[@]}"; do
  set -- $row
  e2e_wait 10 test -s "$WORK/$1/ready" && e2e_wait 10 row_logged "$1" '[monitorFiles] Entering monitoring loop' \
    || { echo "FAIL: $1 did not start"; exit 1; }
done
sleep 1.2  # access times count in whole seconds
# Each player opens its trigger playlist.
for row in "${ROWS[@]}"; do set -- $row; cat "$WORK/$1/ATCommand/$2/$TRIGGER" >/dev/null; done
start=$SECONDS
# Each request ends on the user timeout or when its player stops answering.
for row in "${ROWS[@]}"; do
  set -- $row
  e2e_wait 15 bash -c "grep -qE 'No song chosen on|Sequence for .* ended' '$WORK/$1/sentrel/sentrel.log'"
done
echo "all requests ended after $((SECONDS - start)) s"

# An idle player (nothing playing) is no choice.
check "idle: one stop, no run" test "$(row_requests idle cmd=stop)" = 1 -a "$(row_runs idle)" = 0
check "idle: songs checked ($(row_requests idle apigetstatus) times)" test "$(row_requests idle apigetstatus)" -ge 3
check "idle: the user timeout ends it, logged with the host" row_logged idle \
  'No song chosen on 127.0.15.2 within 4000 ms, sequence ended'

# A song that plays from before the trigger was read to the end: no choice, no run.
check "playing: no run ($(row_runs playing))" test "$(row_runs playing)" = 0
check "playing: stopped once, at the start" test "$(row_requests playing cmd=stop)" = 1
check "playing: the song of before is logged as such" row_logged playing \
  'File playing before the choice: Unknown.mp3'

# A player that never answers, and one that answers a byte a second: one call,
# then its request ends.
for name in hung trickle; do
  check "$name: one request only ($(row_requests $name GET))" test "$(row_requests $name GET)" = 1
  check "$name: the time-out is logged with the host" row_logged $name 'timed out: the reply did not end within 5000 ms.'
  check "$name: nothing more is announced" test "$(row_count $name 'Issuing clear command')" = 0
  check "$name: its request ends with a line" row_logged $name ', the player did not answer within 5000 ms'
  check "$name: no run" test "$(row_runs $name)" = 0
done

# A player that floods every reply with 10 MB: one warning per reply.
requests=$(row_requests flood GET)
log_bytes=$(row_log flood | wc -c)
check "flood: the requests go on ($requests)" test "$requests" -ge 5
check "flood: one warning per reply with the bytes left out" test \
  "$(row_count flood 'bytes from 127.0.15.6 did not fit)')" = "$requests"
check "flood: the log stays small ($log_bytes bytes)" test "$log_bytes" -lt 20000

# A player that refuses the password: its request ends at the first refusal,
# which is logged naming ATPassword.
requests=$(row_requests refused GET)
check "refused: one request only ($requests)" test "$requests" = 1
check "refused: the 401 line once" test \
  "$(row_count refused "127.0.15.7 answered HTTP/1.0 401 Unauthorized: ATPassword does not match")" = 1
check "refused: its request ends with a line" row_logged refused ', the player refused the request'
check "refused: no run" test "$(row_runs refused)" = 0

# Replies without a status line HTTP/1.x NNN, and empty ones: each is a failed
# call, logged once with the host, and nothing they name is acted on.
for row in "nostatus 127.0.15.8 the reply does not begin with a status line" \
           "longcode 127.0.15.9 the reply does not begin with a status line" \
           "empty 127.0.15.10 the player closed the connection without a reply"; do
  set -- $row
  name=$1 address=$2; shift 2
  requests=$(row_requests $name GET)
  check "$name: one line per call ($requests calls)" test "$requests" -ge 4 -a \
    "$(row_count $name "$address: $*")" = "$requests"
  check "$name: no run" test "$(row_runs $name)" = 0
done

if [ "$FAILURES" -ne 0 ]; then
  for row in "${ROWS[@]}"; do set -- $row; echo "--- $1"; cat "$WORK/$1/requests"; row_log "$1" | tail -30; done
fi
done_testing
