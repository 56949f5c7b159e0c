#!/usr/bin/env bash
# Runs one Windows program under Wine, as CTest's emulator for the cross-built
# tests: standard input closed, output buffered in a file and printed once the
# program has ended (Wine's helper processes would otherwise hold CTest's pipes
# open, and piped output is slow), the program's exit code passed on. In the
# prefix WINEPREFIX names (the test run's, see run_prefix.sh), else in the
# cached one. Wine reads the host's file names in the locale's character set:
# UTF-8, whatever the caller's locale, so that names beyond ASCII reach the
# program whole.
set -u
prefix=${WINEPREFIX:-$(bash "$(dirname "$0")/wine_prefix.sh")} || exit 1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
LC_ALL=C.UTF-8 TZ=UTC WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
exit $rc
