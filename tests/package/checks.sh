# The checks of the package's tests: each prints "ok" or "FAIL" and its name, a
# failed one the first lines of what its command said; FAILURES counts them.
FAILURES=0
CHECK_OUT=$(mktemp)
check() {
  local what=$1; shift
  if "$@" >"$CHECK_OUT" 2>&1; then echo "ok   $what"; else
    echo "FAIL $what"; sed 's/^/     /' "$CHECK_OUT" | head -20; FAILURES=$((FAILURES + 1)); fi
}
has_line() { grep -qxF -- "$2" "$1"; }
