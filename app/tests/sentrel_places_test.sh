#!/usr/bin/env bash
# The real watcher with its places named on the command line, as the service
# unit runs it: settings, state folder and log file away from the program, which
# stays alone in its folder; every log line on standard error for the journal,
# and for a terminal with --foreground.
set -u
bin="$1"
root=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; echo "--- log:"; cat "$root/var/log/sentrel/sentrel.log" 2>/dev/null; exit 1; }

mkdir -p "$root/usr/bin" "$root/etc/sentrel" "$root/var/lib/sentrel" "$root/var/log/sentrel" "$root/srv"
cp "$bin/sentrel" "$root/usr/bin/"
printf 'AccessTimePollInterval=50\nBaseMonitorDir=%s/srv/none\n' "$root" >"$root/etc/sentrel/sentrel.cfg"
places=(--config "$root/etc/sentrel/sentrel.cfg" --state-dir "$root/var/lib/sentrel"
        --log-file="$root/var/log/sentrel/sentrel.log")
log="$root/var/log/sentrel/sentrel.log"
# Waits for a line in a file; the deadline is only for a watcher that never
# writes it (a loaded machine may take seconds to start one).
wait_logged() { for _ in $(seq 600); do grep -q "$1" "$2" 2>/dev/null && return 0; sleep 0.05; done; return 1; }

# Under systemd: standard error is the journal's stream, named by JOURNAL_STREAM.
: >"$root/journal"
JOURNAL_STREAM=$(stat -c '%d:%i' "$root/journal") "$root/usr/bin/sentrel" "${places[@]}" </dev/null >/dev/null 2>>"$root/journal" &
pid=$!
wait_logged 'Entering monitoring loop' "$log" || fail "watcher did not start"
grep -q "Processed config file $root/etc/sentrel/sentrel.cfg" "$log" || fail "settings not read from --config"
[ -e "$root/var/lib/sentrel/.sentrel.lock" ] || fail "no lock in the state folder"
wait_logged 'Entering monitoring loop' "$root/journal" || fail "the journal did not get the log"
head -1 "$root/journal" | grep -Eq '^<6>\[[0-9]+\] Sentrel [0-9.]+ compiled ' || fail "journal line: $(head -1 "$root/journal")"
grep -q '^<4>\[[0-9]*\] \[checkMonitoredFileExistence\] Warning' "$root/journal" || fail "warning without its priority"

"$root/usr/bin/sentrel" "${places[@]}" </dev/null >/dev/null 2>"$root/err2"
[ $? = 1 ] || fail "a second watcher on the same state folder did not end with 1"
kill -TERM $pid
wait $pid
[ $? = 0 ] || fail "exit code after SIGTERM"
pid=""
# Compared once the watcher has ended: each line reaches the file before the journal.
[ "$(grep -c . "$log")" = "$(grep -c . "$root/journal")" ] || fail "journal and log file differ in lines"
[ "$(ls -A "$root/usr/bin")" = sentrel ] || fail "files beside the program: $(ls -A "$root/usr/bin")"

# Not under systemd: standard error stays quiet, even with --foreground when it
# is no terminal; on a terminal --foreground shows the lines.
# The last run's log goes first, so that its lines are not taken for this run's.
rm -f "$log"
"$root/usr/bin/sentrel" "${places[@]}" --foreground </dev/null >/dev/null 2>"$root/quiet" &
pid=$!
wait_logged 'Entering monitoring loop' "$log" || fail "watcher did not start again"
kill -TERM $pid; wait $pid; pid=""
[ -s "$root/quiet" ] && fail "log lines on standard error without a terminal: $(head -1 "$root/quiet")"
if command -v script >/dev/null; then
  # Stopped once its log says it is monitoring, so that its lines are on the terminal.
  rm -f "$log"
  timeout 60 script -qec "bash -c '\"$root/usr/bin/sentrel\" ${places[*]} --foreground & p=\$!;
    for i in \$(seq 600); do grep -q \"Entering monitoring loop\" \"$log\" 2>/dev/null && break; sleep 0.05; done;
    kill -TERM \$p; wait \$p'" /dev/null >"$root/terminal" </dev/null
  grep -q 'Entering monitoring loop' "$root/terminal" || fail "nothing on the terminal with --foreground"
  grep -q '<6>' "$root/terminal" && fail "journal priorities on a terminal"
fi
echo PASS
