#!/usr/bin/env bash
# One watcher per base folder, wherever each keeps its own files and however it
# names the folder: a second watcher of the same players ends with 1, naming the
# first in its box (standard error, at error priority under the journal) and in
# its own log, and leaves the first one's log alone. A settings file named on the
# command line that is not there is a usage error (one that cannot be read too:
# sentrel_lock_test.sh, as another user).
set -u
bin="$1"
dir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; for f in a/sentrel.log b/sentrel.log b/err; do echo "--- $f:"; cat "$dir/$f" 2>/dev/null; done; exit 1; }
wait_logged() { for _ in $(seq 600); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.05; done; return 1; }

mkdir -p "$dir/a" "$dir/b" "$dir/base/127.0.0.2"
touch "$dir/base/127.0.0.2/!Generate Playlist Based on Song.m3u"
ln -s base "$dir/alias"
cp "$bin/sentrel" "$dir/a/"
cp "$bin/sentrel" "$dir/b/"
printf 'AccessTimePollInterval=50\nBaseMonitorDir=%s/base\n' "$dir" >"$dir/a/sentrel.cfg"
printf 'AccessTimePollInterval=50\nBaseMonitorDir=%s/alias\n' "$dir" >"$dir/b/sentrel.cfg"

"$dir/a/sentrel" </dev/null >/dev/null 2>&1 &
pid=$!
wait_logged 'Entering monitoring loop' "$dir/a/sentrel.log" || fail "the first watcher did not start"
before=$(cat "$dir/a/sentrel.log")

: >"$dir/b/err"
JOURNAL_STREAM=$(stat -c '%d:%i' "$dir/b/err") "$dir/b/sentrel" </dev/null >/dev/null 2>>"$dir/b/err"
code=$?
[ "$code" = 1 ] || fail "second watcher of the base folder: exit code $code"
holder="Process $pid (sentrel, user $(id -un)) watches $dir/alias; stop it first, or set another BaseMonitorDir in $dir/b/sentrel.cfg."
grep -qxF "<3>Another instance of sentrel is already running!" "$dir/b/err" || fail "no box text at error priority"
grep -qxF "<3>$holder" "$dir/b/err" || fail "the box does not name the first watcher"
grep -qF "[lockBaseMonitorDir] ERROR: Another instance of sentrel is already running! $holder" "$dir/b/sentrel.log" \
  || fail "the second watcher's log does not say so"
grep -q 'Entering monitoring loop\|Scanning for files' "$dir/b/sentrel.log" && fail "the second watcher started watching"
[ "$before" = "$(cat "$dir/a/sentrel.log")" ] || fail "the first watcher's log changed"

# Once the first one has ended, the second one watches the folder.
kill -TERM $pid; wait $pid; pid=""
"$dir/b/sentrel" </dev/null >/dev/null 2>&1 &
pid=$!
wait_logged 'Entering monitoring loop' "$dir/b/sentrel.log" || fail "the second watcher did not start after the first"
kill -TERM $pid; wait $pid; pid=""

"$dir/b/sentrel" --config="$dir/none.cfg" </dev/null >/dev/null 2>"$dir/b/err"
code=$?
[ "$code" = 2 ] || fail "a missing --config file: exit code $code"
head -1 "$dir/b/err" | grep -qxF "sentrel: --config $dir/none.cfg: no such file" || fail "missing --config: $(head -1 "$dir/b/err")"
echo PASS
