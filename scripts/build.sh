#!/usr/bin/env bash
# Builds everything into build/ (the programs land together in build/bin).
#   scripts/build.sh            GCC, into build/
#   scripts/build.sh asan       clang with AddressSanitizer and UndefinedBehaviorSanitizer,
#                               and the fuzz targets of fuzz/, into build-asan/
#   scripts/build.sh tsan       GCC with ThreadSanitizer, into build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "")
    bash scripts/setup.sh
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ninja -C build
    ;;
  asan)
    bash scripts/setup.sh --checks
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DSANITIZE=address,undefined -DFUZZ=ON >/dev/null
    ninja -C build-asan
    ;;
  tsan)
    bash scripts/setup.sh
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
      -DSANITIZE=thread -DSKIP_DIRS=bench >/dev/null
    ninja -C build-tsan
    ;;
  *)
    echo "usage: scripts/build.sh [asan|tsan]" >&2
    exit 2
    ;;
esac
