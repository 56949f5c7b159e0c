#!/usr/bin/env bash
# A job file that cannot be written, a result file that cannot be removed (the
# program folder made read-only) and a generator that is not there: each is
# logged with the system's reason after the line's own text.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.18.2
e2e_require_port80 $P

e2e_song "$WORK/music/Rock/Song.mp3" 3 rock "Song" "Band" "Album" Rock 2000
mkdir -p "$WORK/sentrel"
cp "$BIN/sentrel" "$WORK/sentrel/"
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}" PlaylistGeneratorFilename=NoSuchGenerator
# A read-only folder stops everyone but the superuser: as root, the watcher runs
# as nobody, in a program folder that belongs to it.
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$WORK"
  chown -R 65534:65534 "$WORK/sentrel"
  WATCHER_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

# request N LINE: plays the trigger, waits for the Nth sequence to start, plays the
# song and waits for the line that ends the run.
sequences_are() { test "$(e2e_log_count 'Initiating playlist generation sequence')" = "$1"; }
request() {
  e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
  e2e_wait 5 sequences_are "$1" || return 1
  e2e_control $P play '\\PC\music\Rock\Song.mp3' >/dev/null
  e2e_wait 15 e2e_logged "$2"
}

# The folder read-only, with a result file of an earlier run in it.
printf 'success\r\n' >"$WORK/sentrel/plresult.txt"
chmod 555 "$WORK/sentrel"
check "the run ends at the job file" request 1 "Unable to write config file"
check "the job file's reason" e2e_logged \
  "[generatePlaylist] Error: Unable to write config file '$WORK/sentrel/pl.txt': Permission denied"
check "the result file's reason" e2e_logged \
  "[generatePlaylist] Warning: Unable to delete result file '$WORK/sentrel/plresult.txt': Permission denied"

# The folder writable again: the old result goes, the generator is missing.
chmod 755 "$WORK/sentrel"
sleep 1.2
check "the second run ends at the result file" request 2 "Unable to open result file"
check "the generator's reason" e2e_logged \
  "[generatePlaylist] Error: Unable to start $WORK/sentrel/NoSuchGenerator: No such file or directory"
check "no result file, and why" e2e_logged \
  "[generatePlaylist] Error: Unable to open result file '$WORK/sentrel/plresult.txt': No such file or directory"
check "the old result is gone" test ! -e "$WORK/sentrel/plresult.txt"
done_testing
