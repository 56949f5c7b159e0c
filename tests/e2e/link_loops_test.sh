#!/usr/bin/env bash
# Links to folders below the base folder (to the root of the system, back up the
# tree) are not followed: the watcher starts at once, names each link once,
# watches each trigger under one path, and a trigger opened beside them is seen.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.31.2
e2e_require_port80 $P

mkdir -p "$WORK/music"
e2e_install
e2e_player_dir $P
mkdir -p "$WORK/ATCommand/$P/deeper"
ln -s / "$WORK/ATCommand/$P/rootlink"
ln -s .. "$WORK/ATCommand/$P/loop"
ln -s ../.. "$WORK/ATCommand/$P/deeper/up"
ln -s "$WORK/ATCommand" "$WORK/ATCommand/base"
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

for link in "$P/rootlink" "$P/loop" "$P/deeper/up" base; do
  check "$link is named once" test "$(e2e_log_count "Warning: $WORK/ATCommand/$link is a link to a folder, which is not followed")" = 1
done
check "only the player's two files are found" e2e_logged '[createMonitoredFileList] 2 files found'
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check_wait "the trigger opened starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
check "under its one path: one ACCESS line" test "$(e2e_log_count " - ACCESS: $TRIGGER")" = 1
done_testing
