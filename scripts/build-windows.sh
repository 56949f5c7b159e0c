#!/usr/bin/env bash
# Builds the 32-bit Windows programs on this Debian machine, into
# build-windows/bin/: sentrel.exe, Vorblend.exe (and songlib.exe), each a static
# executable that runs on its own, together with their unit tests for Wine.
# Installs what is missing: the mingw-w64 compilers and the Windows libraries,
# built once from Debian's sources into the cache (scripts/build-windows-deps.sh).
#   scripts/build-windows.sh                  programs and tests
#   scripts/build-windows.sh --programs-only  the programs alone (no GoogleTest)
# A Linux build in build/bin (scripts/build.sh) lets the Windows end-to-end
# tests use its simulated player and library.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=ON
case "${1:-}" in
  "") ;;
  --programs-only) tests=OFF ;;
  *)
    echo "usage: scripts/build-windows.sh [--programs-only]" >&2
    exit 2
    ;;
esac

# The build tools; the compilers come with the libraries below.
missing=()
for p in cmake ninja-build perl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" = 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The prefix is the last line the script prints.
deps=$(bash scripts/build-windows-deps.sh | tail -n 1)
[ -d "$deps/lib" ] || { echo "build-windows: no Windows libraries in '$deps'" >&2; exit 1; }

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake -DWIN_DEPS_PREFIX="$deps" \
  -DBUILD_TESTING=$tests >/dev/null
ninja -C build-windows
echo "build-windows: the programs are in build-windows/bin/"
