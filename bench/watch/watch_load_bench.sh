#!/usr/bin/env bash
# Whether songlib watch slows a request at the player: with the watch at rest,
# then while the watch (at its idle priority) scans and analyses NEW new files
# copied into the root, then at rest again once the watch is done, it measures
#   - the generator's time: Vorblend runs on a library of SONGS analysed songs
#     (a copy of the watched catalog made before the new files come);
#   - the watcher's trigger latency: the real sentrel with atsim as the player
#     (127.0.77.2, port 80): the time from a read of the trigger to atsim's line
#     of the first request it gets (read through a pipe as it comes), and the
#     time from the song then chosen to the play of its mix; 40 reads a phase.
# The new files are silent 30-second MP3s: as costly to analyse as any, but
# never mixed, so that the generator's work stays the same throughout. Prints
# the median (and for the latency the max) of each phase, and the ratio of the
# busy phase to the mean of the two at rest (the goal: at most 1.10); the two
# phases at rest side by side show the machine's own noise.
#
#   bench/watch/watch_load_bench.sh [NEW [SONGS [BIN]]]   (default 10000, 2000, build/bin)
#
# The latency needs port 80 on 127.0.77.2 (root or CAP_NET_BIND_SERVICE); without
# it only the generator is measured.
set -euo pipefail
new=${1:-10000}
songs=${2:-2000}
bin=${3:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
runs=15
reads=40  # of the trigger, a phase
address=127.0.77.2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; rm -rf "$work"' EXIT
# The watcher's program folder, with the generator and the catalog beside it.
mkdir -p "$work/sentrel" "$work/ATCommand/$address"
cp "$bin/sentrel" "$bin/Vorblend" "$bin/songlib" "$work/sentrel/"
db="$work/sentrel/songlib.db"
music="$work/music"
mkdir -p "$music/Library" "$work/made" "$work/New"
printf 'please wait.wav\r\n' >"$work/ATCommand/$address/!Generate Playlist Based on Song.m3u"
sox -q -n -r 22050 -c 1 "$work/ATCommand/$address/please wait.wav" synth 3 sine 440 gain -20
printf 'BaseMonitorDir=%s\nPlaylistOutputFilename=%s\nDelayBeforeSongCheck=1000\nSongCheckInterval=500\n' \
  "$work/ATCommand" "$work/ATCommand/Auto Generated Playlist.m3u" >"$work/sentrel/sentrel.cfg"
latency=yes
if ! python3 -c "import socket; s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('$address', 80))" 2>"$work/port80"; then
  echo "the trigger latency is not measured: cannot listen on $address:80 ($(tail -1 "$work/port80"))"
  latency=
fi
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
# The generator reads a copy of this library, made before the new files come:
# its work is then the same in every phase, and only the watch's load differs
# (the watched catalog grows by the new songs, which would slow it by itself).
generator_db="$work/generator.db"
sqlite3 "$db" ".backup '$generator_db'"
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

# One generator run around song_N; prints its wall time in milliseconds.
generate() {
  printf 'song\r\n%s\r\n%s\r\n%s\r\n' "Library\\$(printf %03d $(($1 / 20)))\\song_$1.mp3" "$work/pl.m3u" \
    "$work/result.txt" >"$work/pl.txt"
  local start end
  start=$(date +%s.%N)
  "$bin/Vorblend" --db="$generator_db" "$work/pl.txt" 2>/dev/null
  end=$(date +%s.%N)
  grep -q success "$work/result.txt" || { echo "the generator failed" >&2; exit 1; }
  echo "1000 * ($end - $start)" | bc
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# The trigger latency: "MEDIAN-MS MAX-MS ROAD-MEDIAN-MS ROAD-MAX-MS", or "- - - -".
trigger_latency() {
  if [ -z "$latency" ]; then echo "- - - -"; return; fi
  python3 "$here/trigger_latency.py" "$work" "$bin" "$address" "$reads" "$songs"
}
idle=$(for ((r = 0; r < runs; r++)); do generate $((r * 37 % songs)); done | median)
idle_latency=$(trigger_latency)
mv "$work/New" "$music/New"
until "$bin/songlib" --db "$db" status --json | grep -q '"phase": "analysing"'; do sleep 0.5; done
busy=$(for ((r = 0; r < runs; r++)); do generate $((r * 37 % songs)); sleep 0.5; done | median)
busy_latency=$(trigger_latency)
# Whether the watch still analysed at the end of the busy phase.
state=$("$bin/songlib" --db "$db" status | grep '^Analysis')
until "$bin/songlib" --db "$db" stats | grep -q 'pending 0)'; do sleep 2; done
after=$(for ((r = 0; r < runs; r++)); do generate $((r * 37 % songs)); done | median)
after_latency=$(trigger_latency)
echo "$songs songs in the catalog; $new new files, at the end of the busy phase: $state"
ratio() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { if (a == "-") print "-"; else printf "%.2f", 2 * b / (a + c) }'; }
row() { printf "%-38s %10s %10s %10s %14s\n" "$@"; }
row "" "at rest" "busy" "at rest" "busy / at rest"
row "" "" "" "again" "(goal <= 1.10)"
ms() { printf "%.1f" "$1"; }
row "generator, median of $runs (ms)" "$(ms "$idle")" "$(ms "$busy")" "$(ms "$after")" "$(ratio "$idle" "$busy" "$after")"
set -- $idle_latency; il=("$@"); set -- $busy_latency; bl=("$@"); set -- $after_latency; al=("$@")
row "trigger -> first request, median (ms)" "${il[0]}" "${bl[0]}" "${al[0]}" "$(ratio "${il[0]}" "${bl[0]}" "${al[0]}")"
row "trigger -> first request, max (ms)" "${il[1]}" "${bl[1]}" "${al[1]}" "$(ratio "${il[1]}" "${bl[1]}" "${al[1]}")"
row "song chosen -> play, median (ms)" "${il[2]}" "${bl[2]}" "${al[2]}" "$(ratio "${il[2]}" "${bl[2]}" "${al[2]}")"
row "song chosen -> play, max (ms)" "${il[3]}" "${bl[3]}" "${al[3]}" "$(ratio "${il[3]}" "${bl[3]}" "${al[3]}")"
[ -n "$latency" ] && echo "(trigger latency: $reads reads of the trigger a phase, sentrel with atsim on $address:80)"
case $state in
  *" 0 songs to analyse"*) echo "the watch was done before the busy phase ended: its figures are not those of a busy PC" ;;
esac
