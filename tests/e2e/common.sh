# The frame of one end-to-end test: BIN from the first argument, a fresh WORK,
# checks that count failures, and everything stopped at the end.
BIN=$(cd "$1" && pwd)
WORK=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
FAILURES=0

finish() {
  local status=$?
  e2e_cleanup
  # A failed check or a test stopped early; not a skipped test (77).
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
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

# check_served_within ADDRESS LIMIT_MS: the player's trigger, opened now while
# another player holds the watcher, is served (its stop arrives) within LIMIT_MS
# and a second for the polls.
check_served_within() {
  local address=$1 limit_ms=$2 start delay_ms
  start=$(date +%s%N)
  e2e_control "$address" play "\\\\PC\\ATCommand\\$address\\$TRIGGER" >/dev/null
  check_wait "the other player is served" 15 e2e_requests_have "$address" 'GET /apicmd.asp?cmd=stop'
  delay_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "the other player's trigger was served after $delay_ms ms (time limit $limit_ms ms)"
  check "within one time limit ($delay_ms ms)" test "$delay_ms" -le $((limit_ms + 1000))
}

# The watcher's timing for tests: quick checks, the rest as shipped.
FAST_SETTINGS=(AccessTimePollInterval=100 DelayBeforeSongCheck=1000 SongCheckInterval=500)

done_testing() {
  if [ "$FAILURES" -eq 0 ]; then echo "PASS"; exit 0; fi
  echo "$FAILURES check(s) failed"; exit 1
}
