#!/usr/bin/env bash
# The ACCESS line shows the file's access time in local time as the system gives
# it: read back by date in the same zone, it is the second of the read (the
# watcher gives the later of the access time and the open it saw), in a zone with
# daylight saving in force now and in one without.
set -u
bin="$1"
dir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; echo "--- log:"; cat "$dir/sentrel.log" 2>/dev/null; exit 1; }
wait_logged() { for _ in $(seq 600); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.05; done; return 1; }

mkdir -p "$dir/base/player"
echo song >"$dir/base/player/track.mp3"
cp "$bin/sentrel" "$dir/"
printf 'AccessTimePollInterval=20\nBaseMonitorDir=%s/base\n' "$dir" >"$dir/sentrel.cfg"
for zone in Australia/Sydney Europe/Berlin UTC; do
  [ -e "/usr/share/zoneinfo/$zone" ] || continue
  TZ=$zone "$dir/sentrel" </dev/null >/dev/null 2>&1 &
  pid=$!
  wait_logged 'Entering monitoring loop' "$dir/sentrel.log" || fail "$zone: the watcher did not start"
  sleep 1.1  # a new second, so that the read moves the time
  before=$(date +%s)
  cat "$dir/base/player/track.mp3" >/dev/null
  wait_logged ' - ACCESS: track.mp3' "$dir/sentrel.log" || fail "$zone: no ACCESS line"
  after=$(date +%s)
  kill -TERM $pid; wait $pid; pid=""
  shown=$(sed -n 's/^\[[0-9]*\] \(.*\) - ACCESS: track.mp3$/\1/p' "$dir/sentrel.log")
  at=$(TZ=$zone date -d "$shown" +%s) || fail "$zone: no time in '$shown'"
  [ "$at" -ge $((before - 1)) ] && [ "$at" -le $((after + 1)) ] \
    || fail "$zone: ACCESS at '$shown' ($at), the read between $before and $after"
done
echo PASS
