#!/usr/bin/env bash
# SIGHUP: the watcher reads its settings again and scans the (new) BaseMonitorDir
# afresh, at once even while it waits a long poll interval, and runs on; the lock
# moves with the base folder. SIGTERM still ends it with exit code 0.
set -u
bin="$1"
dir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; echo "--- log:"; cat "$dir/w/sentrel.log" 2>/dev/null; exit 1; }
wait_logged() { for _ in $(seq "${3:-600}"); do grep -qF "$1" "$2" 2>/dev/null && return 0; sleep 0.05; done; return 1; }

mkdir -p "$dir/w" "$dir/other" "$dir/one/p1" "$dir/two/p2"
echo a >"$dir/one/p1/a.mp3"
echo b >"$dir/two/p2/b.mp3"
cp "$bin/sentrel" "$dir/w/"
cp "$bin/sentrel" "$dir/other/"
printf 'AccessTimePollInterval=60000\nAccessTimeFullPassInterval=0\nBaseMonitorDir=%s/one\n' "$dir" >"$dir/w/sentrel.cfg"
log="$dir/w/sentrel.log"

"$dir/w/sentrel" </dev/null >/dev/null 2>&1 &
pid=$!
wait_logged 'Entering monitoring loop' "$log" || fail "the watcher did not start"
sleep 0.2
printf 'AccessTimePollInterval=50\nBaseMonitorDir=%s/two\n' "$dir" >"$dir/w/sentrel.cfg"
kill -HUP $pid
# Within 2 s, though the watcher waits 60 s between passes.
wait_logged "[reloadSettings] Settings read again, 1 files watched in $dir/two" "$log" 40 || fail "no reload within 2 s"
kill -0 $pid 2>/dev/null || fail "SIGHUP ended the watcher"
grep -qF '[requestReload] Reload requested' "$log" || fail "the request is not logged"
grep -qF "[readConfigFile] Processed config file $dir/w/sentrel.cfg" "$log" || fail "settings not read"

# The new folder is watched, the old one no longer.
sleep 1.1
cat "$dir/one/p1/a.mp3" "$dir/two/p2/b.mp3" >/dev/null
wait_logged ' - ACCESS: b.mp3' "$log" || fail "no ACCESS line from the new base folder"
sleep 0.3
grep -qF ' - ACCESS: a.mp3' "$log" && fail "the old base folder is still watched"

# The lock went with the folder: another watcher of the old one runs, one of the
# new one is refused.
printf 'BaseMonitorDir=%s/two\n' "$dir" >"$dir/other/sentrel.cfg"
"$dir/other/sentrel" </dev/null >/dev/null 2>"$dir/err"
[ $? = 1 ] || fail "a second watcher of the new base folder was not refused"
grep -qF "Process $pid (sentrel" "$dir/err" || fail "the refusal does not name the watcher: $(cat "$dir/err")"
printf 'BaseMonitorDir=%s/one\n' "$dir" >"$dir/other/sentrel.cfg"
"$dir/other/sentrel" </dev/null >/dev/null 2>&1 &
other=$!
wait_logged 'Entering monitoring loop' "$dir/other/sentrel.log" || { kill -9 $other; fail "the old base folder stayed locked"; }
kill -TERM $other; wait $other

kill -TERM $pid; wait $pid
code=$?; pid=""
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
echo PASS
