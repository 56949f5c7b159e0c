#!/usr/bin/env bash
# The Windows half of the tests: installs Wine (32-bit), Xvfb, a tray host,
# xdotool and NSIS (for the installer) when any is missing, builds the Windows programs
# (scripts/build-windows.sh) and runs their tests under Wine: the unit tests, the
# desktop (tray icon, log view, menus, boxes) and the road of one request, which
# uses the Linux build's simulated player and library (scripts/build.sh first).
#   scripts/test-windows.sh [CTEST-ARGS]
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
wait_lock=(-o DPkg::Lock::Timeout=600)
updated=no
# Wine runs the 32-bit programs with its i386 half.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture for the 32-bit Wine"
  "${as_root[@]}" dpkg --add-architecture i386
  "${as_root[@]}" apt-get "${wait_lock[@]}" update -qq
  updated=yes
fi
missing=()
for p in wine wine32:i386 xvfb xdotool trayer x11-utils nsis zip unzip; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  [ $updated = yes ] || "${as_root[@]}" apt-get "${wait_lock[@]}" update -qq
  "${as_root[@]}" apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

bash scripts/build-windows.sh
ctest --test-dir build-windows --output-on-failure -j "$(nproc)" --timeout 600 "$@"
