#!/usr/bin/env bash
# Prints the Wine prefix in which the Windows programs are tested, and makes it
# first when it is missing: a 32-bit prefix in
# ${SENTREL_CACHE:-$HOME/.cache/sentrel}/wine-<wine version>-<kRecipe>, made once
# per key (runs at the same time wait for each other). Change kRecipe whenever
# the way the prefix is made changes.
set -euo pipefail

kRecipe=1
cache=$(bash "$(dirname "$0")/../../scripts/cache-dir.sh")
command -v wine >/dev/null || { echo "wine_prefix: wine is not installed (scripts/build-windows.sh installs it)" >&2; exit 1; }
version=$(wine --version | sed 's/^wine-//; s/[^A-Za-z0-9.]\+/-/g; s/-$//')
prefix=$cache/wine-$version-r$kRecipe

if [ ! -f "$prefix/.complete" ]; then
  mkdir -p "$cache"
  exec 9>"$cache/.wine-prefix.lock"
  flock 9
  if [ ! -f "$prefix/.complete" ]; then
    echo "wine_prefix: making the Wine prefix $prefix" >&2
    rm -rf "$prefix"
    # No desktop while it is made, and no offer to install .NET or a browser engine.
    export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    env -u DISPLAY wineboot -i >/dev/null 2>&1
    # A program that crashes prints its report instead of waiting in a dialog.
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.complete"
  fi
  exec 9>&-
fi
echo "$prefix"
