#!/usr/bin/env bash
# sentrel.exe under Wine with players that are no help: one that never answers
# delays another player's trigger by one call's time limit at most, one that
# refuses the password ends its request at the first call, one whose replies have no status
# line is not acted on, and a trigger read by something else while a player
# plays music makes no mix of that music; the song started afterwards is the
# choice, and the generator that floods its standard error with 25,000 lines
# does not flood the log.
#   player_faults_test.sh LINUX_BIN WINDOWS_BIN CHATTY_GENERATOR
set -u
if [ ! -x "$1/atsim" ] || [ ! -x "$1/scripted_player" ]; then
  echo "SKIP: no Linux build in $1 (scripts/build.sh makes it)"
  exit 77
fi
source "$(dirname "$0")/../e2e/common.sh" "$1"
source "$(dirname "$0")/desktop.sh"
WIN_BIN=$(cd "$2" && pwd)
PLAYING=127.0.22.2
REFUSING=127.0.22.3
NOSTATUS=127.0.22.4
HUNG=127.0.22.5
e2e_require_port80 $PLAYING
trap 'desktop_stop; finish' EXIT

e2e_song "$WORK/music/Rock/Feedback.mp3" 4 rock "Feedback" "Amp Eleven" "Loud" Rock 1995
e2e_song "$WORK/music/Ambient/Drift.mp3" 4 ambient "Drift" "Slow Tide" "Waters" Ambient 2004
for p in $PLAYING $REFUSING $NOSTATUS $HUNG; do
  e2e_player_dir $p
  touch -a -d '3 days ago' "$WORK/ATCommand/$p/$TRIGGER"
done
PROGRAM_DIR="$WORK/sentrel"
mkdir -p "$PROGRAM_DIR"
cp "$WIN_BIN/sentrel.exe" "$3" "$PROGRAM_DIR/"
desktop_start
{
  printf 'BaseMonitorDir=%s\r\n' "$(windows_path "$WORK/ATCommand")"
  printf '%s\r\n' "${FAST_SETTINGS[@]}" UserTimeout=6000 'ATPassword=pw' \
    "PlaylistGeneratorFilename=$(basename "$3")"
} >"$PROGRAM_DIR/sentrel.cfg"
log="$PROGRAM_DIR/sentrel.log"
e2e_start_player $PLAYING pw || exit 1
e2e_start_player $REFUSING other || exit 1
printf 'garbage\r\n\r\n[Status]\r\nSourceID=\\\\PC\\music\\Rock\\Feedback.mp3\r\n' >"$WORK/nostatus.reply"
"$BIN/scripted_player" --address $NOSTATUS --reply "$WORK/nostatus.reply" --requests "$WORK/nostatus-requests" \
  --ready-file "$WORK/nostatus-ready" &
PIDS+=($!)
"$BIN/scripted_player" --address $HUNG --hang --requests "$WORK/hung-requests" --ready-file "$WORK/hung-ready" &
PIDS+=($!)
e2e_wait 5 test -s "$WORK/nostatus-ready" || { echo "FAIL: the scripted player did not start"; exit 1; }
e2e_wait 5 test -s "$WORK/hung-ready" || { echo "FAIL: the hung player did not start"; exit 1; }
wine "$PROGRAM_DIR/sentrel.exe" </dev/null >"$WORK/sentrel-exe.out" 2>&1 &
check_wait "sentrel.exe starts and polls" 20 grep -qF '[monitorFiles] Entering monitoring loop' "$log"
sleep 1.2
sequences_ended() { test "$(grep -cE 'sequence ended|Sequence for .* ended' "$log")" = "$1"; }

# A player that never answers holds the watcher; meanwhile the refusing player
# opens its trigger. A refused password: its request ends at its first call,
# with one line, within a call's time limit of its read.
cat "$WORK/ATCommand/$HUNG/$TRIGGER" >/dev/null
check_wait "the hung player gets its first call" 10 grep -q 'cmd=stop' "$WORK/hung-requests"
start=$(date +%s%N)
cat "$WORK/ATCommand/$REFUSING/$TRIGGER" >/dev/null
check_wait "the refusing player's request ends" 15 grep -qF \
  "[logAccess] Warning: Sequence for $REFUSING ended, the player refused the request" "$log"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the refusing player's trigger was served after $ms ms (time limit 5000 ms)"
check "within one time limit ($ms ms)" test "$ms" -le 6500
check "the hung player's request ended with a line" grep -qF \
  "Sequence for $HUNG ended, the player did not answer within 5000 ms" "$log"
check "it was asked one thing only" test "$(grep -c ' GET ' "$WORK/atsim-$REFUSING.log")" = 1

# Replies without a status line: each call fails with a line, nothing is mixed.
cat "$WORK/ATCommand/$NOSTATUS/$TRIGGER" >/dev/null
check_wait "its request ends unanswered" 15 sequences_ended 3
check "each of its calls is logged as failed" test \
  "$(grep -cF "$NOSTATUS: the reply does not begin with a status line" "$log")" = "$(grep -c GET "$WORK/nostatus-requests")"
check "nothing it named is mixed" bash -c "! grep -qF 'Filename from AT' '$log'"

# A trigger read while the player plays: the song of before is no choice.
e2e_control $PLAYING play '\\PC\music\Rock\Feedback.mp3' >/dev/null
cat "$WORK/ATCommand/$PLAYING/$TRIGGER" >/dev/null
check_wait "the read starts a sequence, the song of before its baseline" 10 grep -qF \
  '[logAccess] Playlist generation: File playing before the choice: Feedback.mp3' "$log"
check_wait "the checks see it" 5 grep -qF 'File is playing: Feedback.mp3' "$log"
check "and make no mix of it" bash -c "! grep -qF 'Filename from AT' '$log'"
e2e_control $PLAYING play '\\PC\music\Ambient\Drift.mp3' >/dev/null
check_wait "the song started afterwards is the choice" 10 grep -qF \
  'Playlist generation: Filename from AT is \\PC\music\Ambient\Drift.mp3' "$log"
check_wait "the generator's run ends" 60 e2e_requests_have $PLAYING 'GET /apimsg.asp?line1=Sorry%2C+the+song'
check "its first lines are logged" grep -qF '[generatePlaylist] 100: the generator says this again' "$log"
check "and its last ones" grep -qF '[generatePlaylist] 25000: the generator says this again' "$log"
check "one line for the rest" grep -qF "[generatePlaylist] ... 24880 lines of the generator's output left out ..." \
  "$log"
check "no more of them ($(grep -cF 'the generator says this again' "$log"))" \
  test "$(grep -cF 'the generator says this again' "$log")" = 120
if [ "$FAILURES" -ne 0 ]; then
  echo "--- sentrel.exe's log"; cat "$log"
  echo "--- its output"; cat "$WORK/sentrel-exe.out"
fi
done_testing
