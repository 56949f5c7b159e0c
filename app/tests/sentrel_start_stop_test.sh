#!/usr/bin/env bash
# The real watcher: one instance per program directory, a fresh log with the
# start-up line and its version, the previous run's log kept as sentrel.log.1
# (one copy), settings read, and a clean stop with exit code 0 on SIGTERM.
set -u
bin="$1"
dir=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; echo "--- log:"; cat "$dir/sentrel.log" 2>/dev/null; exit 1; }

cp "$bin/sentrel" "$dir/"
printf 'AccessTimePollInterval=50\nBaseMonitorDir=%s/none\n' "$dir" > "$dir/sentrel.cfg"
echo "stale line of an earlier run" > "$dir/sentrel.log"

"$dir/sentrel" </dev/null >"$dir/out1" 2>&1 &
pid=$!
# Up to the monitoring loop: the log then stays as it is while the watcher idles.
for _ in $(seq 100); do grep -q 'Entering monitoring loop' "$dir/sentrel.log" 2>/dev/null && break; sleep 0.05; done
grep -q "stale line" "$dir/sentrel.log" && fail "old log kept"
[ "$(cat "$dir/sentrel.log.1")" = "stale line of an earlier run" ] || fail "previous log not kept as sentrel.log.1"
version=$("$dir/sentrel" --version | cut -d' ' -f2)
head -1 "$dir/sentrel.log" | grep -Eq '^\[[0-9]+\] Sentrel '"${version//./\\.}"' compiled [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} starting up at [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$' \
  || fail "start-up line"
grep -q "\[readConfigFile\] Processed config file $dir/sentrel.cfg" "$dir/sentrel.log" || fail "settings not read"

before=$(cat "$dir/sentrel.log")
"$dir/sentrel" </dev/null >"$dir/out2" 2>"$dir/err2"
code=$?
[ "$code" = 1 ] || fail "second instance exit code $code"
grep -qx "Another instance of sentrel is already running!" "$dir/err2" || fail "second instance text"
grep -qx "No multiple instances allowed" "$dir/err2" || fail "second instance caption"
[ "$before" = "$(cat "$dir/sentrel.log")" ] || fail "second instance touched the log"

kill -TERM $pid
wait $pid
code=$?
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
grep -q '\[Main_OnClose\] Trying to exit' "$dir/sentrel.log" || fail "no close attempt"
tail -1 "$dir/sentrel.log" | grep -q '\[Main_OnClose\] Exiting$' || fail "did not end with Exiting"

# A run killed: its lines are in sentrel.log.1 after the next start, and the
# run before it is gone (one copy).
"$dir/sentrel" </dev/null >"$dir/out3" 2>&1 &
pid=$!
# Until this run has moved the last one's log aside and reached its loop: the
# log left by the last run names the loop too.
for _ in $(seq 100); do
  grep -q 'Main_OnClose' "$dir/sentrel.log.1" 2>/dev/null &&
    grep -q 'Entering monitoring loop' "$dir/sentrel.log" 2>/dev/null && break
  sleep 0.05
done
kill -KILL $pid
wait $pid 2>/dev/null
"$dir/sentrel" </dev/null >"$dir/out4" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q 'Main_OnClose' "$dir/sentrel.log.1" 2>/dev/null ||
    { grep -q 'Entering monitoring loop' "$dir/sentrel.log" 2>/dev/null && break; }
  sleep 0.05
done
kill -TERM $pid
wait $pid
grep -q 'Entering monitoring loop' "$dir/sentrel.log.1" || fail "the killed run's log was not kept"
grep -q 'Main_OnClose' "$dir/sentrel.log.1" && fail "sentrel.log.1 is not the killed run's log"
[ "$(ls "$dir" | grep -c '^sentrel\.log')" = 2 ] || fail "more than one old log: $(ls "$dir")"
echo "PASS"
