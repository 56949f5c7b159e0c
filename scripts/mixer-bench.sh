#!/usr/bin/env bash
# Measures our mixes beside a plain nearest-neighbour peer's on real music, leaving
# one package out (bench/mixer/mix_purity_bench.cc): installs aubio, fetches the
# music corpus into its cache (scripts/fetch-music-corpus.sh, about 1 GB of Debian
# packages the first time), builds the bench into build/ and runs it. Needs the
# network the first time only. The analysed catalog is kept beside the corpus, one
# per version of the analysis code, so that a second run takes under a minute.
#   scripts/mixer-bench.sh [--space-in-code] [--fit-weights] [--jobs N]
#   (the options of bench/mixer/mix_purity_bench.cc)
# Exit code 0 when the goals the bench prints hold.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --mixer-bench
corpus=$(bash scripts/fetch-music-corpus.sh | tail -n 1)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build --target mix_purity_bench
# The analysis code's version: its tree in git, else a digest of its sources.
analysis=$(git rev-parse --short=12 HEAD:songlib/analysis 2>/dev/null ||
           cat songlib/analysis/* | sha256sum | cut -c1-12)
[ -z "$(git status --porcelain -- songlib/analysis 2>/dev/null)" ] ||
  analysis=$(cat songlib/analysis/* | sha256sum | cut -c1-12)
exec build/bin/mix_purity_bench --real "$corpus" --catalog "$corpus/catalog-$analysis.db" "$@"
