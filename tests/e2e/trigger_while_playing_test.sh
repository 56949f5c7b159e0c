#!/usr/bin/env bash
# A trigger read by something that is not the player (a backup, an indexer, a
# browse of the share) while the player plays music: the player is stopped and
# cleared, but the song it was playing, which its status still names, is no
# choice. A song the user starts afterwards is.
set -u
source "$(dirname "$0")/common.sh"
P=127.0.21.2
e2e_require_port80 $P

e2e_make_music "$WORK/music"
e2e_install
e2e_player_dir $P
e2e_settings "${FAST_SETTINGS[@]}" UserTimeout=60000
e2e_start_player $P || exit 1
e2e_start_watcher || exit 1

e2e_control $P play '\\PC\music\Rock\Feedback.mp3' >/dev/null
sleep 1.2  # access times count in whole seconds
# Someone else reads the trigger.
cat "$WORK/ATCommand/$P/$TRIGGER" >/dev/null
check_wait "the read starts a sequence" 5 e2e_logged 'Initiating playlist generation sequence'
check_wait "the song of before is the baseline" 5 e2e_logged \
  '[logAccess] Playlist generation: File playing before the choice: Feedback.mp3'
check "after stop and clear the player still names it" bash -c \
  "curl -s http://$P:80/apigetstatus.asp | tr -d '\r' | grep -qx 'SourceID=\\\\\\\\PC\\\\music\\\\Rock\\\\Feedback.mp3'"
check_wait "the song checks see it" 5 e2e_logged '[handlePlaylistUI] Playlist generation: File is playing: Feedback.mp3'
sleep 1.5  # a few more checks
check "no mix is made of it" bash -c "! grep -qF 'Generating playlist via' '$WORK/sentrel/sentrel.log'"

# The user starts a song: that is the choice.
e2e_control $P play '\\PC\music\Ambient\Drift.mp3' >/dev/null
check_wait "the song started afterwards is mixed" 15 e2e_logged \
  'Playlist generation: Filename from AT is \\PC\music\Ambient\Drift.mp3'
check_wait "and its playlist plays" 10 e2e_requests_have $P 'GET /apicmd.asp?cmd=play'
check "one run only" test "$(e2e_log_count 'Generating playlist via')" = 1
done_testing
