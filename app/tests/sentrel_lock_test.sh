#!/usr/bin/env bash
# The lock file of a watcher that may not write its folder: the watcher names the
# file and the system's reason and exits 1; "Another instance" is said only when
# another watcher really holds the lock, and it names that one, whoever runs it.
# Run as root: the watcher runs as nobody.
set -u
bin="$1"
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run the watcher as another user"; exit 77; }
id nobody >/dev/null 2>&1 || { echo "SKIP: no user nobody"; exit 77; }
dir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; echo "--- standard error:"; cat "$dir/err"; exit 1; }
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
as_nobody() { "${nobody[@]}" "$@"; }

chmod 755 "$dir"
cp "$bin/sentrel" "$dir/"
printf 'BaseMonitorDir=%s/none\n' "$dir" >"$dir/sentrel.cfg"

# A folder the watcher may not write: the lock file cannot be created.
as_nobody "$dir/sentrel" </dev/null >/dev/null 2>"$dir/err"
code=$?
[ "$code" = 1 ] || fail "exit code $code in a read-only folder"
grep -qxF "Unable to open the lock file $dir/.sentrel.lock: Permission denied. Run sentrel as a user who may write that folder, or name another with --state-dir." \
  "$dir/err" || fail "no line with the lock file and the reason"
grep -q "Another instance" "$dir/err" && fail "said another instance runs"

# Another user's lock file in a folder the watcher may write: one it may read is
# locked as it is (a run by root keeps no one out for good); one it may not read
# is refused with the reason.
chmod 1777 "$dir"
touch "$dir/.sentrel.lock"
chmod 644 "$dir/.sentrel.lock"
# (setpriv itself in the background, so that $! is the watcher)
"${nobody[@]}" "$dir/sentrel" </dev/null >/dev/null 2>"$dir/err" &
pid=$!
for _ in $(seq 600); do grep -q 'Entering monitoring loop' "$dir/sentrel.log" 2>/dev/null && break; sleep 0.05; done
kill -TERM $pid; wait $pid
code=$?
[ "$code" = 0 ] || fail "exit code $code with another user's lock file that may be read"
grep -q 'Entering monitoring loop' "$dir/sentrel.log" || fail "did not run with another user's readable lock file"
rm -f "$dir"/sentrel.log*
chmod 600 "$dir/.sentrel.lock"
as_nobody "$dir/sentrel" </dev/null >/dev/null 2>"$dir/err"
code=$?
[ "$code" = 1 ] || fail "exit code $code with another user's lock file"
grep -qF "Unable to open the lock file $dir/.sentrel.lock: Permission denied." "$dir/err" || fail "no line for another user's file"
grep -q "Another instance" "$dir/err" && fail "said another instance runs"
[ -e "$dir/sentrel.log" ] && fail "the log was touched"

# One watcher per base folder across users: root's watcher, with folders of its
# own, is refused while nobody's watches the folder, and names it.
mkdir -p "$dir/base" "$dir/n" "$dir/r"
chmod 755 "$dir/base"
chmod 777 "$dir/n"
for w in n r; do cp "$bin/sentrel" "$dir/$w/"; printf 'BaseMonitorDir=%s/base\n' "$dir" >"$dir/$w/sentrel.cfg"; done
"${nobody[@]}" "$dir/n/sentrel" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 600); do grep -q 'Entering monitoring loop' "$dir/n/sentrel.log" 2>/dev/null && break; sleep 0.05; done
"$dir/r/sentrel" </dev/null >/dev/null 2>"$dir/err"
code=$?
kill -TERM $pid; wait $pid
[ "$code" = 1 ] || fail "root's watcher of nobody's base folder: exit code $code"
grep -qF "Process $pid (sentrel, user nobody) watches $dir/base;" "$dir/err" || fail "the holder is not named"
# A settings file named on the command line that may not be read is a usage
# error, not the defaults.
printf 'BaseMonitorDir=%s/base\n' "$dir" >"$dir/secret.cfg"
chmod 600 "$dir/secret.cfg"
as_nobody "$dir/n/sentrel" --config="$dir/secret.cfg" </dev/null >/dev/null 2>"$dir/err"
code=$?
[ "$code" = 2 ] || fail "an unreadable --config file: exit code $code"
head -1 "$dir/err" | grep -qxF "sentrel: --config $dir/secret.cfg: Permission denied" || fail "unreadable --config"
echo "PASS"
