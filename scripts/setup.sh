#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests, packages and
# demonstrates with, when any is missing. Needs root (or sudo); waits for
# another package manager to finish.
#   scripts/setup.sh [--checks] [--package-checks] [--mixer-bench]
#   (--checks adds clang, its sanitizers, libFuzzer and llvm-symbolizer, which
#   gives their reports file and line; --package-checks the tools that check the
#   Debian package: lintian, systemd-analyze, systemd-nspawn for a booted
#   system, man and lexgrog, bash-completion; --mixer-bench aubio, which the
#   mixer bench's reference mixer analyses with)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libtag1-dev nlohmann-json3-dev
  # the generator bench measures against the sqlite3 command line
  sqlite3
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libebur128-dev
  # the second decoder of Ogg Vorbis files, for those FFmpeg refuses
  libvorbis-dev
  sox libsox-fmt-all lame id3v2 flac vorbis-tools
  # the ffmpeg command line makes the tests' Opus, M4A, WMA, AIFF and WavPack files
  ffmpeg
  curl
  # the Debian package: the dependencies of its programs
  # (cpack runs dpkg-shlibdeps, and file to tell the programs)
  dpkg-dev file
)
for option in "$@"; do
  case $option in
    --checks) packages+=(clang libclang-rt-14-dev libfuzzer-14-dev llvm) ;;
    --package-checks) packages+=(lintian systemd systemd-container man-db bash-completion) ;;
    --mixer-bench) packages+=(libaubio-dev unzip) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another apt or an unattended upgrade may hold the lock: wait for it.
wait_lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${wait_lock[@]}" update -qq
"${as_root[@]}" apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
