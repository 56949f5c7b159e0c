#!/usr/bin/env bash
# The lock file of a watcher that may not write its folder: the watcher names the
# file and the system's reason and exits 1; "Another instance" is said only when
# another watcher really holds the lock. Run as root: the watcher runs as nobody.
set -u
bin="$1"
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run the watcher as another user"; exit 77; }
id nobody >/dev/null 2>&1 || { echo "SKIP: no user nobody"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; echo "--- standard error:"; cat "$dir/err"; exit 1; }
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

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

# Another user's lock file in a folder the watcher may write.
chmod 1777 "$dir"
touch "$dir/.sentrel.lock"
chmod 644 "$dir/.sentrel.lock"
as_nobody "$dir/sentrel" </dev/null >/dev/null 2>"$dir/err"
code=$?
[ "$code" = 1 ] || fail "exit code $code with another user's lock file"
grep -qF "Unable to open the lock file $dir/.sentrel.lock: Permission denied." "$dir/err" || fail "no line for another user's file"
grep -q "Another instance" "$dir/err" && fail "said another instance runs"
[ -e "$dir/sentrel.log" ] && fail "the log was touched"
echo "PASS"
