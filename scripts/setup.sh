#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and demonstrates with,
# when any is missing. Needs root (or sudo).
#   scripts/setup.sh [--checks]   (--checks adds clang, its sanitizers and libFuzzer)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libtag1-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libebur128-dev
  sox libsox-fmt-all lame id3v2 flac vorbis-tools
  # the ffmpeg command line makes the tests' Opus, M4A, WMA, AIFF and WavPack files
  ffmpeg
  curl
)
[ "${1:-}" = "--checks" ] && packages+=(clang libclang-rt-14-dev libfuzzer-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
