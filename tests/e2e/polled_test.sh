#!/usr/bin/env bash
# Without access notifications (none may be had: the watcher runs where its
# user may set up no inotify instance) every file is polled by its access time.
# The log says so and what the mount's relatime means; a trigger read twice a
# few seconds apart, which relatime alone would show once a day, gives two
# sequences, the watcher setting its access time back after each read.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.35.2
e2e_require_port80 $P
unshare -U -r true 2>/dev/null || { echo "SKIP: no user namespace may be made here"; exit 77; }

mkdir -p "$WORK/music"
e2e_install
e2e_player_dir $P
trigger="$WORK/ATCommand/$P/$TRIGGER"
touch -a -d '3 days ago' "$trigger"
e2e_settings "${FAST_SETTINGS[@]}" UserTimeout=1500
e2e_start_player $P || exit 1
WATCHER_AS=(unshare -U -r sh -c 'echo 0 >/proc/sys/user/max_inotify_instances && exec "$0" "$@"')
e2e_start_watcher || exit 1

check "the log says every file is polled" e2e_logged 'Access notifications unavailable ('
if findmnt -n -o OPTIONS -T "$trigger" | tr ',' '\n' | grep -qx relatime; then
  check "and what relatime means" e2e_logged "is on a file system mounted relatime: a read moves an access time"
fi
for read in 1 2; do
  e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
  check_wait "read $read starts a sequence" 10 bash -c "[ \$(grep -cF 'Initiating playlist generation sequence' '$WORK/sentrel/sentrel.log') = $read ]"
  check_wait "which ends, no song chosen" 10 bash -c "[ \$(grep -cF 'sequence ended' '$WORK/sentrel/sentrel.log') = $read ]"
  check "the trigger's access time is set back" test "$(stat -c %X "$trigger")" -lt "$(stat -c %Y "$trigger")"
  sleep 2
done
done_testing
