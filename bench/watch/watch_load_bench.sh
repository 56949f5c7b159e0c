#!/usr/bin/env bash
# Whether songlib watch slows the generator: the time of Vorblend runs on a
# library of SONGS analysed songs, first with the watch at rest, then while the
# watch (at its idle priority) scans and analyses NEW new files copied into the
# root, then at rest again once the watch is done. The new files are silent
# 30-second MP3s: as costly to analyse as any, but never mixed, so that the
# generator's work stays the same throughout. Prints the
# median run of each and the ratio of the busy one to the mean of the others
# (the goal: at most 1.10).
#
#   bench/watch/watch_load_bench.sh [NEW [SONGS [BIN]]]   (default 10000, 2000, build/bin)
set -euo pipefail
new=${1:-10000}
songs=${2:-2000}
bin=${3:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
runs=15
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; rm -rf "$work"' EXIT
db="$work/songlib.db"
music="$work/music"
mkdir -p "$music/Library" "$work/made" "$work/New"
# A few sounds, copied under many names with tags of their own.
for sound in "sine 220-660" "pinknoise" "square 110 tremolo 6 80" "sine 440 sine 660"; do
  i=$((${i:-0} + 1))
  sox -q -n -r 22050 -c 1 "$work/made/$i.wav" synth 30 $sound vol 0.3
  lame --quiet "$work/made/$i.wav" "$work/made/$i.mp3"
done
for ((n = 0; n < songs; n++)); do
  src=$((n % 4 + 1))
  folder=$(printf "%s/Library/%03d" "$music" $((n / 20)))
  mkdir -p "$folder"
  cp "$work/made/$src.mp3" "$folder/song_$n.mp3"
done
"$bin/songlib" --db "$db" root add "$music" '\\PC\music' >/dev/null
"$bin/songlib" --db "$db" scan >/dev/null
"$bin/songlib" --db "$db" analyse >/dev/null
sox -q -n -r 44100 -c 2 "$work/made/silent.wav" synth 30 sine 440 vol 0
lame --quiet "$work/made/silent.wav" "$work/made/silent.mp3"
python3 - "$work" "$new" <<'COPY'
import os, shutil, sys
work, new = sys.argv[1], int(sys.argv[2])
for n in range(new):
    folder = "%s/New/%04d" % (work, n // 20)
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(work + "/made/silent.mp3", "%s/new_%d.mp3" % (folder, n))
COPY
"$bin/songlib" --db "$db" watch >"$work/watch.log" 2>&1 &
pid=$!
until grep -qs "the scan at start" "$work/watch.log"; do sleep 0.5; done

# One generator run around song_N; prints its wall time in seconds.
generate() {
  printf 'song\r\n%s\r\n%s\r\n%s\r\n' "Library\\$(printf %03d $(($1 / 20)))\\song_$1.mp3" "$work/pl.m3u" \
    "$work/result.txt" >"$work/pl.txt"
  local start end
  start=$(date +%s.%N)
  "$bin/Vorblend" --db="$db" "$work/pl.txt" 2>/dev/null
  end=$(date +%s.%N)
  grep -q success "$work/result.txt" || { echo "the generator failed" >&2; exit 1; }
  echo "$end - $start" | bc
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
idle=$(for ((r = 0; r < runs; r++)); do generate $((r * 37 % songs)); done | median)
mv "$work/New" "$music/New"
until "$bin/songlib" --db "$db" status --json | grep -q '"phase": "analysing"'; do sleep 0.5; done
busy=$(for ((r = 0; r < runs; r++)); do generate $((r * 37 % songs)); sleep 0.5; done | median)
state=$("$bin/songlib" --db "$db" status | grep '^Analysis')
until "$bin/songlib" --db "$db" stats | grep -q 'pending 0)'; do sleep 2; done
after=$(for ((r = 0; r < runs; r++)); do generate $((r * 37 % songs)); done | median)
echo "$songs songs; the generator's median of $runs runs: $idle s at rest, $busy s while the watch takes in"
echo "$new files ($state), $after s at rest again"
awk -v a="$idle" -v b="$busy" -v c="$after" 'BEGIN { printf "busy / at rest: %.2f (goal <= 1.10)\n", 2 * b / (a + c) }'
