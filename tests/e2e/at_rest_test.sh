#!/usr/bin/env bash
# At rest, with every folder watched and no sequence running, the watcher sleeps
# until something happens: its threads do not wake between full passes, and a
# trigger read is still seen at once.
set -u
source "$(dirname "$0")/common.sh"

mkdir -p "$WORK/music"
e2e_install
mkdir -p "$WORK/ATCommand/Kitchen" "$WORK/ATCommand/Songs"
printf 'please wait.wav\r\n' >"$WORK/ATCommand/Kitchen/$TRIGGER"
for i in $(seq 200); do : >"$WORK/ATCommand/Songs/song $i.mp3"; done
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_watcher || exit 1

# wakeups: the voluntary context switches of all the watcher's threads so far.
wakeups() { cat /proc/"$WATCHER"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
before=$(wakeups)
sleep 3
after=$(wakeups)
echo "wake-ups of the watcher's threads in 3 s at rest: $((after - before))"
# ThreadSanitizer runs a thread of its own in the program that wakes ten times a
# second; the watcher's own threads are counted in the other builds.
if [ -n "${TSAN_OPTIONS:-}" ]; then
  echo "skip its threads do not wake at rest: not counted under ThreadSanitizer"
else
  check "its threads do not wake at rest" test $((after - before)) -le 2
fi
cat "$WORK/ATCommand/Kitchen/$TRIGGER" >/dev/null
check_wait "a trigger read is seen at once" 2 e2e_logged " - ACCESS: $TRIGGER"
done_testing
