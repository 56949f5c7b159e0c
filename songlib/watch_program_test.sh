#!/usr/bin/env bash
# songlib watch, the real program on real files: the catalog follows copies,
# moves, renames and deletions below a root without a command; a file still
# being written is read once, whole; a watch killed at any point loses nothing
# and the next start finishes the rest; it runs at idle priority, stops in
# order on SIGTERM, and songlib status tells what it does.
#   watch_program_test.sh SONGLIB
set -u
songlib="$1"
dir=$(mktemp -d)
watch_pid=
trap '[ -n "$watch_pid" ] && kill -9 "$watch_pid" 2>/dev/null; rm -rf "$dir"' EXIT
db="$dir/songlib.db"
music="$dir/music"
mkdir -p "$music/A" "$dir/made"
failures=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
# check WHAT SECONDS COMMAND...: COMMAND succeeds within SECONDS.
check() {
  local what=$1 seconds=$2
  shift 2
  local end=$((SECONDS + seconds))
  while ! "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $end ] && { fail "$what"; return 1; }
    sleep 0.2
  done
  ok "$what"
}
# song NAME SECONDS: a tagged MP3 in $dir/made, made outside the root.
song() {
  sox -q -n -r 22050 -c 1 "$dir/made/$1.wav" synth "$2" pinknoise vol 0.3 || exit 1
  lame --quiet --ta "Band $1" --tt "$1" --tg Rock "$dir/made/$1.wav" "$dir/made/$1.mp3" || exit 1
  rm "$dir/made/$1.wav"
}
listed() { "$songlib" --db "$db" list | grep -qF "$1"; }
not_listed() { ! "$songlib" --db "$db" list | grep -qF "$1"; }
analysed() { "$songlib" --db "$db" show "$1" | grep -qx $'analysis\tanalysed'; }
logged() { grep -qF "$1" "$dir/watch.log"; }
nothing_pending() { "$songlib" --db "$db" stats | grep -qF 'pending 0)'; }
status_field() { "$songlib" --db "$db" status --json | sed -n "s/^ *\"$1\": \\(.*\\),\\?\$/\\1/p" | head -1 | tr -d ','; }
start_watch() {
  "$songlib" --db "$db" watch "$@" >>"$dir/watch.log" 2>&1 &
  watch_pid=$!
}

song one 12
cp "$dir/made/one.mp3" "$music/A/one.mp3"
"$songlib" --db "$db" root add "$music" '\\PC\music' >/dev/null || exit 1
"$songlib" --db "$db" set watch.quiet 3 >/dev/null || exit 1
start_watch --priority=normal
check "the scan at start takes in what is there" 15 analysed 'A\one.mp3'
check "status says the watch runs" 5 bash -c "'$songlib' --db '$db' status | grep -q '^Watch: *running since'"
if "$songlib" --db "$db" watch --priority=normal >"$dir/second.out" 2>&1; then
  fail "a second watch of the catalog is refused"
else
  grep -q "a watch already follows" "$dir/second.out" && ok "a second watch of the catalog is refused" ||
    fail "a second watch of the catalog is refused: $(cat "$dir/second.out")"
fi

song two 12
mkdir -p "$music/B"
cp "$dir/made/two.mp3" "$music/B/two.mp3"
check "a song copied in is taken in and analysed" 20 analysed 'B\two.mp3'
# The analysis runs in a program of its own: the watch never maps a decoder.
if grep -qE 'libav(codec|format)|libvorbisfile' "/proc/$watch_pid/maps"; then
  fail "the watch itself maps no decoder library: $(grep -oE '/[^ ]*lib(av|vorbis)[^ ]*' "/proc/$watch_pid/maps" | sort -u | tr '\n' ' ')"
else
  ok "the watch itself maps no decoder library"
fi
analysed_before=$(status_field analysed)
mv "$music/B" "$music/C"
check "a moved folder's song follows it" 20 listed 'C\two.mp3'
check "and leaves its old place" 5 not_listed 'B\two.mp3'
mv "$music/C/two.mp3" "$music/C/three.mp3"
check "a renamed song follows its name" 20 listed 'C\three.mp3'
check "a moved or renamed song keeps its analysis" 5 analysed 'C\three.mp3'
check "the log tells the moves" 5 logged 'moved (analysis kept)'
[ "$(status_field analysed)" = "$analysed_before" ] && ok "moved songs are not analysed again" ||
  fail "moved songs are not analysed again ($analysed_before, then $(status_field analysed))"
rm "$music/A/one.mp3"
check "a deleted song leaves the catalog" 20 not_listed 'A\one.mp3'

# A copy in progress: written a second at a time for 20 s, kept open.
song long 20
size=$(stat -c %s "$dir/made/long.mp3")
chunk=$(((size + 19) / 20))
{
  for i in $(seq 0 19); do
    dd if="$dir/made/long.mp3" bs="$chunk" skip="$i" count=1 status=none
    sleep 1
  done
} >"$music/A/long.mp3"
check "a file written for 20 s is read once it is done" 20 analysed 'A\long.mp3'
"$songlib" --db "$db" show 'A\long.mp3' | grep -qx $'duration\t0:20' && ok "and read whole" ||
  fail "and read whole: $("$songlib" --db "$db" show 'A\long.mp3' | grep duration)"
[ "$(grep -c 'updated' "$dir/watch.log")" = 0 ] && ok "and read once" || fail "and read once: $(cat "$dir/watch.log")"

# Killed while it analyses (on one worker): the next start finishes the rest.
kill -TERM "$watch_pid"
wait "$watch_pid"
"$songlib" --db "$db" set watch.jobs 1 >/dev/null
start_watch --priority=normal
song many 240
mkdir -p "$dir/Many"
for i in $(seq 1 12); do cp "$dir/made/many.mp3" "$dir/Many/many$i.mp3"; done
mv "$dir/Many" "$music/Many"
some_analysed() { "$songlib" --db "$db" stats | grep -qE 'pending ([1-9]|1[01])\)'; }
check "the watch analyses a batch" 40 some_analysed
kill -9 "$watch_pid"
wait "$watch_pid" 2>/dev/null
watch_pid=
check "status says no watch runs after a kill" 5 bash -c "'$songlib' --db '$db' status | grep -q '^Watch: *not running'"
# Its analysis program starts no further song once the watch is gone.
check "the analysis program ends with a killed watch" 60 bash -c "! pgrep -f -- '[-]-db $db analyse' >/dev/null"
start_watch --priority=normal
# Eleven 4-minute songs on one worker: a minute here, several in a sanitizer build.
check "the next start finishes the analysis" 240 nothing_pending
for i in $(seq 1 12); do analysed "Many\\many$i.mp3" || fail "many$i.mp3 is analysed"; done
check "the analysis after the restart was only the rest" 1 bash -c \
  "grep 'analysed .* of ' '$dir/watch.log' | tail -1 | grep -qE 'analysed ([1-9]|1[01]) of ([1-9]|1[01]) songs'"

# SIGTERM ends it in order; without --priority it runs at idle priority.
kill -TERM "$watch_pid"
check "SIGTERM stops the watch" 5 bash -c "! kill -0 $watch_pid"
wait "$watch_pid"
[ $? = 0 ] && ok "and it exits with 0" || fail "and it exits with 0"
check "the log says it stopped" 1 logged 'songlib watch: stopped'
start_watch
check "the watch starts at idle priority" 5 bash -c "[ \"\$(ps -o cls= -p $watch_pid | tr -d ' ')\" = IDL ]"
check "and idle disk priority" 5 bash -c "ionice -p $watch_pid | grep -qx idle"
kill -TERM "$watch_pid"
wait "$watch_pid"
watch_pid=

if [ $failures -gt 0 ]; then
  echo "--- watch log"
  cat "$dir/watch.log"
  echo "$failures check(s) failed"
  exit 1
fi
