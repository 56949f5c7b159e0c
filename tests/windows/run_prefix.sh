#!/usr/bin/env bash
# Makes DEST a fresh Wine prefix for one test run, from the prefix made once per
# Wine version (wine_prefix.sh): runs of other builds then never share a Wine
# server with this one (a test that restarts its server ends only its own
# programs). The system's programs and libraries are hard links to the cached
# prefix where the file system allows (Wine never writes them); everything else,
# the registry first, is copied.
#   run_prefix.sh DEST
set -euo pipefail
dest=$1
source=$(bash "$(dirname "$0")/wine_prefix.sh")
if [ -d "$dest" ]; then
  WINEPREFIX=$dest wineserver -k 2>/dev/null || true
  rm -rf "$dest"
fi
mkdir -p "$(dirname "$dest")"
if cp -al "$source" "$dest" 2>/dev/null; then
  # Copies in place of the links for all but the large program files.
  find "$dest" -type f \( -size -256k -o -name '*.reg' \) -print0 |
    while IFS= read -r -d '' file; do
      cp --remove-destination "$source/${file#"$dest"/}" "$file"
    done
else
  rm -rf "$dest"
  cp -a "$source" "$dest"
fi
rm -f "$dest/.complete" "$dest/wineserver"
# The prefix's Wine server, started now and kept until wine_prefix_end: programs
# that start at the same moment in a prefix without a server race to make it, and
# one of them can fail with "chdir to …/server-…: No such file or directory".
WINEPREFIX=$dest WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1
