#!/usr/bin/env bash
# What songlib watch costs at rest: a root of FILES songs (one-second MP3s in
# folders of 20) is scanned and analysed by the watch itself, then the watch is
# left alone for a minute and its processor time and memory are read from /proc.
# Prints the share of one core it took at rest, its memory then and its peak.
#
#   bench/watch/watch_rest_bench.sh [FILES [SONGLIB]]   (default 100000, build/bin/songlib)
#
# The files are made once into ${SENTREL_CACHE:-~/.cache/sentrel}/watch-bench-FILES.
set -euo pipefail
files=${1:-100000}
songlib=${2:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin/songlib}
[ -x "$songlib" ] || { echo "no songlib at $songlib (scripts/build.sh builds it)" >&2; exit 1; }
cache=$(bash "$(dirname "$0")/../../scripts/cache-dir.sh")
music="$cache/watch-bench-$files/music"
if [ ! -f "$music/.complete" ]; then
  rm -rf "$music" && mkdir -p "$music"
  sox -q -n -r 22050 -c 1 "$music/.song.wav" synth 1 sine 440 vol 0.3
  lame --quiet --ta "Watch Bench" --tt Song --tg Rock "$music/.song.wav" "$music/.song.mp3"
  for ((i = 0; i < files; i++)); do
    folder=$(printf "%s/%04d" "$music" $((i / 20)))
    [[ -d $folder ]] || mkdir -p "$folder"
    cp "$music/.song.mp3" "$(printf "%s/song_%06d.mp3" "$folder" "$i")"
  done
  rm "$music/.song.wav"
  touch -d '1 hour ago' "$music"/*/*.mp3
  touch "$music/.complete"
fi
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
db="$work/songlib.db"
"$songlib" --db "$db" root add "$music" '\\PC\music' >/dev/null
"$songlib" --db "$db" watch >"$work/watch.log" 2>&1 &
pid=$!
start=$SECONDS
# At rest once the start-up scan is done and nothing waits for analysis.
until grep -q "the scan at start" "$work/watch.log" &&
  "$songlib" --db "$db" status --json | grep -q '"phase": "waiting"' &&
  "$songlib" --db "$db" stats | grep -q 'pending 0)'; do
  kill -0 "$pid" || { cat "$work/watch.log"; exit 1; }
  sleep 5
done
echo "$files songs scanned and analysed by the watch in $((SECONDS - start)) s"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 10  # what the work left behind settles
before=$(ticks)
sleep 60
after=$(ticks)
hz=$(getconf CLK_TCK)
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
awk -v t=$((after - before)) -v hz="$hz" -v rss="$rss" -v peak="$peak" 'BEGIN {
  printf "at rest: %.3f %% of a core over 60 s (goal <= 0.1 %%)\n", 100 * t / hz / 60
  printf "memory at rest: %.1f MB (goal <= 30 MB); peak while working %.1f MB\n", rss / 1024, peak / 1024 }'
