#!/usr/bin/env bash
# sentrel.exe under Wine takes only a read as a trigger (not a write, a touch or
# an editor's save), and sees a trigger read twice a few seconds apart: the
# host's relatime rule, like NTFS's hour, leaves an access time alone at the
# second read unless the watcher set it back after the first. Two reads, two
# sequences.
#   second_read_test.sh LINUX_BIN WINDOWS_BIN
set -u
if [ ! -x "$1/atsim" ]; then
  echo "SKIP: no Linux build in $1 (scripts/build.sh makes it)"
  exit 77
fi
source "$(dirname "$0")/../e2e/common.sh" "$1"
source "$(dirname "$0")/desktop.sh"
WIN_BIN=$(cd "$2" && pwd)
P=127.0.33.2
e2e_require_port80 $P
trap 'desktop_stop; finish' EXIT

e2e_player_dir $P
trigger="$WORK/ATCommand/$P/$TRIGGER"
PROGRAM_DIR="$WORK/sentrel"
mkdir -p "$PROGRAM_DIR"
cp "$WIN_BIN/sentrel.exe" "$PROGRAM_DIR/"
desktop_start
{
  printf 'BaseMonitorDir=%s\r\n' "$(windows_path "$WORK/ATCommand")"
  printf '%s\r\n' "${FAST_SETTINGS[@]}" UserTimeout=1500
} >"$PROGRAM_DIR/sentrel.cfg"
# Read last three days ago, as a trigger nobody opened for a while.
touch -a -d '3 days ago' "$trigger"
log="$PROGRAM_DIR/sentrel.log"
e2e_start_player $P || exit 1
wine "$PROGRAM_DIR/sentrel.exe" </dev/null >"$WORK/sentrel-exe.out" 2>&1 &
check_wait "sentrel.exe starts and polls" 20 grep -qF '[monitorFiles] Entering monitoring loop' "$log"
sleep 1.2

# Only a read is a trigger: written in place, touched, saved over by an editor.
printf 'please wait.wav\r\n' >"$trigger"
sleep 0.5
touch "$trigger"
sleep 0.5
printf 'please wait.wav\r\n' >"$trigger.swp" && mv "$trigger.swp" "$trigger"
sleep 1.5
check "a write, a touch and an editor's save start nothing" \
  bash -c "! grep -qF 'Initiating playlist generation sequence' '$log'"
check "and leave the player alone" test -z "$(e2e_requests $P)"

e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the first read starts a sequence" 10 bash -c "[ \$(grep -cF 'Initiating playlist generation sequence' '$log') = 1 ]"
check_wait "which ends, no song chosen" 10 bash -c "[ \$(grep -cF 'sequence ended' '$log') = 1 ]"
check "the trigger's access time was set back" test "$(stat -c %X "$trigger")" -lt "$(($(date +%s) - 3600))"
sleep 2
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the second read, seconds later, starts another" 10 \
  bash -c "[ \$(grep -cF 'Initiating playlist generation sequence' '$log') = 2 ]"
if [ "$FAILURES" -ne 0 ]; then
  echo "--- sentrel.exe's log"; cat "$log"
  echo "--- its output"; cat "$WORK/sentrel-exe.out"
fi
done_testing
