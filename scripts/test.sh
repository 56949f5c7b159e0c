#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Fails when a test fails.
#   scripts/test.sh                      the GCC build in build/, then the Windows
#                                        programs under Wine (build-windows/; left
#                                        out when SENTREL_SKIP_WINDOWS=1)
#   scripts/test.sh --sanitize[=WHICH]   the same tests in the sanitizer builds, WHICH
#                                        being address (clang with ASan and UBSan, in
#                                        build-asan/), thread (GCC with TSan, in
#                                        build-tsan/) or both (the default)
#   scripts/test.sh [...] -- CTEST-ARGS  passes the rest to ctest, for example
#                                        -- -R SystemEventLoop --repeat until-fail:100
# In a sanitizer build, every report of any program the tests run (the end-to-end
# tests' watcher, generator and players included) fails the run and is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

which=none
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  which=$1
  shift
fi
[ "${1:-}" = "--" ] && shift
ctest_args=(--output-on-failure -j "$(nproc)" --timeout 600 "$@")

case "$which" in
  none)
    bash scripts/build.sh
    status=0
    ctest --test-dir build "${ctest_args[@]}" || status=1
    # Then the Windows programs under Wine (scripts/test-windows.sh).
    if [ "${SENTREL_SKIP_WINDOWS:-}" = 1 ]; then
      echo "The Windows tests are skipped (SENTREL_SKIP_WINDOWS=1)."
    else
      start=$SECONDS
      bash scripts/test-windows.sh "$@" || status=1
      echo "The Windows half took $((SECONDS - start)) s."
    fi
    exit $status
    ;;
  --sanitize | --sanitize=both) trees=(asan tsan) ;;
  --sanitize=address) trees=(asan) ;;
  --sanitize=thread) trees=(tsan) ;;
  *)
    echo "usage: scripts/test.sh [--sanitize[=address|thread|both]] [-- CTEST-ARGS]" >&2
    exit 2
    ;;
esac

# Reports go to files, one per process, so that those of programs that the tests
# start in the background are seen too.
run_sanitized() {
  local tree=build-$1 reports
  reports=$PWD/$tree/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  local status=0
  ASAN_OPTIONS="log_path=$reports/asan:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1" \
    UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1" \
    TSAN_OPTIONS="log_path=$reports/tsan:second_deadlock_stack=1" \
    ctest --test-dir "$tree" "${ctest_args[@]}" || status=1
  if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
      echo "=== $report"
      cat "$report"
    done
    echo "$tree: $(ls "$reports" | wc -l) sanitizer report(s), in $reports" >&2
    status=1
  fi
  return $status
}

status=0
for tree in "${trees[@]}"; do
  bash scripts/build.sh "$tree"
  run_sanitized "$tree" || status=1
done
exit $status
