#!/usr/bin/env bash
# Prints the folder that keeps what is slow to make between runs (the Windows
# libraries, the Wine prefix, the music corpus): $SENTREL_CACHE when set, else
# ~/.cache/sentrel, the home folder taken from the user database when HOME is not
# set (as for a job that a service starts).
set -euo pipefail
if [ -n "${SENTREL_CACHE:-}" ]; then
  echo "$SENTREL_CACHE"
  exit 0
fi
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
[ -n "$home" ] || { echo "cache-dir: no home folder for user $(id -u): set SENTREL_CACHE to a folder for the cache" >&2; exit 1; }
echo "$home/.cache/sentrel"
