#!/usr/bin/env bash
# What songlib watch costs at rest: a root of FILES songs (one-second MP3s in
# folders of 20) is scanned and analysed by the watch itself, then the watch is
# left alone for a minute and its processor time and memory are read from /proc.
# Prints the share of one core it took at rest, its memory then and its peak,
# and the decoder libraries it maps (none: the analysis runs in a songlib
# process of its own).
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
  sox -q -n -r 22050 -c 1 "$music/../song.wav" synth 1 sine 440 vol 0.3
  lame --quiet --ta "Watch Bench" --tt Song --tg Rock "$music/../song.wav" "$music/../song.mp3"
  python3 - "$music" "$files" <<'COPY'
import os, shutil, sys, time
music, files = sys.argv[1], int(sys.argv[2])
old = time.time() - 3600  # settled long ago
for i in range(files):
    folder = "%s/%04d" % (music, i // 20)
    os.makedirs(folder, exist_ok=True)
    path = "%s/song_%06d.mp3" % (folder, i)
    shutil.copyfile(music + "/../song.mp3", path)
    os.utime(path, (old, old))
COPY
  rm "$music/../song.wav"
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
until grep -qs "the scan at start" "$work/watch.log" &&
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
anon=$(awk '/^RssAnon/ {print $2}' "/proc/$pid/status")
awk -v t=$((after - before)) -v hz="$hz" -v rss="$rss" -v peak="$peak" -v anon="$anon" 'BEGIN {
  printf "at rest: %.3f %% of a core over 60 s (goal <= 0.1 %%)\n", 100 * t / hz / 60
  printf "memory at rest: %.1f MB (goal <= 30 MB), of which its own %.1f MB and %.1f MB pages of the\n", rss / 1024, anon / 1024, (rss - anon) / 1024
  printf "program and its shared libraries; peak while working %.1f MB\n", peak / 1024 }'
# The analysis runs in a songlib process of its own: the watch maps no decoder.
decoders=$(grep -oE '/[^ ]*lib(avcodec|avformat|vorbisfile)[^ ]*' "/proc/$pid/maps" | sort -u | tr '\n' ' ' || true)
echo "decoder libraries mapped by the watch at rest: ${decoders:-none}"
