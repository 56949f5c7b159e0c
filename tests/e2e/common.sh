# The frame of one end-to-end test: BIN from the first argument, a fresh WORK,
# checks that count failures, and everything stopped at the end.
BIN=$(cd "$1" && pwd)
WORK=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
FAILURES=0

finish() {
  e2e_cleanup
  if [ "$FAILURES" -ne 0 ]; then
    echo "--- sentrel.log"; cat "$WORK/sentrel/sentrel.log" 2>/dev/null
    for f in "$WORK"/atsim-*.log; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
  fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap finish EXIT

# check WHAT COMMAND...: the command must succeed.
check() {
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "ok   $what"; else echo "FAIL $what"; FAILURES=$((FAILURES + 1)); fi
}

# check_wait WHAT SECONDS COMMAND...: the command must succeed within SECONDS.
check_wait() {
  local what=$1 seconds=$2; shift 2
  if e2e_wait "$seconds" "$@"; then echo "ok   $what"; else echo "FAIL $what"; FAILURES=$((FAILURES + 1)); fi
}

# The watcher's timing for tests: quick checks, the rest as shipped.
FAST_SETTINGS=(AccessTimePollInterval=100 DelayBeforeSongCheck=1000 SongCheckInterval=500)

done_testing() {
  if [ "$FAILURES" -eq 0 ]; then echo "PASS"; exit 0; fi
  echo "$FAILURES check(s) failed"; exit 1
}
