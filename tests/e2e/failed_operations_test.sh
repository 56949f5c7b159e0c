#!/usr/bin/env bash
# A result file that cannot be removed, a job file that cannot be written (the
# program folder made read-only) and a generator that is not there: each is
# logged with the system's reason after the line's own text, and an old result
# is never taken for a new run's.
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

# A result file of an earlier run that the watcher may not remove, in a folder it
# may write (another user's file in a sticky folder; without root, a read-only
# folder): it could be taken for this run's, so the run is not started.
printf 'success\r\n' >"$WORK/sentrel/plresult.txt"
if [ "$(id -u)" -eq 0 ]; then
  chown 0:0 "$WORK/sentrel" "$WORK/sentrel/plresult.txt"
  chmod 1777 "$WORK/sentrel"
  denied="Operation not permitted"
else
  chmod 555 "$WORK/sentrel"
  denied="Permission denied"
fi
check "the run ends at the old result file" request 1 "Unable to delete result file"
check "the result file's reason" e2e_logged \
  "[generatePlaylist] Error: Unable to delete result file '$WORK/sentrel/plresult.txt': $denied; the generator is not started, so that an old result is not taken for a new one"
check_wait "the player is told" 5 e2e_requests_have $P \
  'GET /apimsg.asp?line1=Playlist+generation+failed%3A&line2=Unable+to+open+result+file%2E&timeout=5'
nothing_queued() { ! e2e_requests $P | grep -q apiqfile; }
check "the old success is not taken" nothing_queued

# A read-only folder, without the old result: the job file cannot be written.
rm -f "$WORK/sentrel/plresult.txt" "$WORK/sentrel/pl.txt"
chmod 555 "$WORK/sentrel"
sleep 1.2
check "the run ends at the job file" request 2 "Unable to write config file"
check "the job file's reason" e2e_logged \
  "[generatePlaylist] Error: Unable to write config file '$WORK/sentrel/pl.txt': Permission denied"

# The folder writable again: the old result goes, the generator is missing.
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$WORK/sentrel"
chmod 755 "$WORK/sentrel"
sleep 1.2
check "the third run ends at the result file" request 3 "Unable to open result file"
check "the generator's reason" e2e_logged \
  "[generatePlaylist] Error: Unable to start $WORK/sentrel/NoSuchGenerator: No such file or directory"
check "no result file, and why" e2e_logged \
  "[generatePlaylist] Error: Unable to open result file '$WORK/sentrel/plresult.txt': No such file or directory"
check "the old result is gone" test ! -e "$WORK/sentrel/plresult.txt"
done_testing
