#!/usr/bin/env bash
# Runs each fuzz target of fuzz/ for SECONDS (default 60) with the dictionary of
# its input's format, and prints per target the executions, their speed and the
# findings. Builds the clang tree build-asan/ (ASan and UBSan) first.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (targets: the names in fuzz/, e.g. settings)
# Inputs that add coverage are kept in build-asan/fuzz-corpus/TARGET for the next
# run; an input that finds a fault is written to build-asan/fuzz-findings/TARGET/
# and the script fails. To replay one: build-asan/fuzz/TARGET_fuzz FILE
# FUZZ_JOBS (default: the number of cores) targets run at the same time, each in
# FUZZ_WORKERS (default 1) processes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2; }
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cc; do
    name=$(basename "$source" _fuzz.cc)
    targets+=("$name")
  done
fi

bash scripts/build.sh asan
tree=$PWD/build-asan
# The catalog target keeps its database in a temporary folder: in memory if we can.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# One target: FUZZ_WORKERS (default 1) processes that share its corpus.
run_target() {
  local name=$1 corpus=$tree/fuzz-corpus/$1 findings=$tree/fuzz-findings/$1 worker
  mkdir -p "$corpus" "$findings"
  for worker in $(seq "$workers"); do
    "$tree/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="fuzz/$name.dict" -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$name" \
      >"$tree/fuzz-logs/$name.$worker.log" 2>&1 &
  done
  wait
}

jobs=${FUZZ_JOBS:-$(nproc)}
workers=${FUZZ_WORKERS:-1}
mkdir -p "$tree/fuzz-logs"
for name in "${targets[@]}"; do
  [ -x "$tree/fuzz/${name}_fuzz" ] || { echo "no fuzz target $name" >&2; exit 2; }
  rm -rf "$tree/fuzz-findings/$name" "$tree/fuzz-logs/$name".*.log
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_target "$name" &
done
wait

# The sum of one figure over the logs of a target's workers.
figure() {
  cat "$tree/fuzz-logs/$1".*.log | sed -n "s/^stat::$2: *//p" | awk '{ s += $1; n++ } END { if (n) print s; else print "?" }'
}

status=0
printf '%-18s %14s %10s %9s\n' target executions "per s" findings
for name in "${targets[@]}"; do
  runs=$(figure "$name" number_of_executed_units)
  speed=$(figure "$name" average_exec_per_sec)
  found=$(find "$tree/fuzz-findings/$name" -type f | wc -l)
  printf '%-18s %14s %10s %9s\n' "$name" "$runs" "$speed" "$found"
  if [ "$found" -gt 0 ] || [ "$runs" = "?" ]; then
    status=1
    grep -hE 'property does not hold|ERROR|SUMMARY' "$tree/fuzz-logs/$name".*.log | head -5 | sed 's/^/    /'
    find "$tree/fuzz-findings/$name" -type f | sed 's/^/    found: /'
  fi
done
exit $status
