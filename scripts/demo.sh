#!/usr/bin/env bash
# The main job: from trigger to music on this machine. Builds what is missing,
# makes a small library of real audio files, lays out the players' folders,
# starts two simulated players on 127.0.0.2 and 127.0.0.3 (port 80), the watcher,
# and walks through one request. Everything it starts is stopped at the end; its
# files stay in demo-run/ to look at.
#   scripts/demo.sh [--interactive]     (--interactive waits for Enter between steps)
set -euo pipefail
cd "$(dirname "$0")/.."
interactive=no
[ "${1:-}" = "--interactive" ] && [ -t 0 ] && interactive=yes

A=127.0.0.2
B=127.0.0.3
# Before anything is built: the players need port 80.
if [ "$(id -u)" != 0 ]; then
  echo "The simulated players listen on port 80 of $A and $B: run the demo as root (sudo $0)." >&2
  exit 1
fi

# On a terminal the build shows its progress; colours only there too.
if [ -t 1 ]; then
  echo "Building (scripts/build.sh)..."
  bash scripts/build.sh
  bold=$'\033[1m' plain=$'\033[0m'
else
  bash scripts/build.sh >/dev/null
  bold="" plain=""
fi
BIN=$PWD/build/bin
WORK=$PWD/demo-run
rm -rf "$WORK"
mkdir -p "$WORK"
source tests/e2e/lib.sh
trap e2e_cleanup EXIT

say() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }
step() {
  say "$*"
  if [ $interactive = yes ]; then read -r -p "(Enter to go on) " _; else sleep 1; fi
}
show() { sed 's/^/    /'; }
# play ADDRESS PATH: plays a file on a simulated player, as a user at the player
# would; the player's answer "Error 0 - Success" (its way of saying done) is not shown.
play() {
  local answer
  answer=$(e2e_control "$1" play "$2")
  [ "$answer" = "Error 0 - Success" ] || printf '%s\n' "$answer" | show
}

say "Making a small music library (sox, lame, flac, oggenc): three styles, twelve songs"
e2e_make_music "$WORK/music"
find "$WORK/music" -type f | sed "s|$WORK/||" | sort | show

say "Installing sentrel, Vorblend and songlib into $WORK/sentrel; cataloguing (songlib scan) and listening to (songlib analyse) the music as \\\\PC\\music"
e2e_install
tail -n 1 "$WORK/scan.log" | show
tail -n 1 "$WORK/analyse.log" | show
"$WORK/sentrel/songlib" stats | show

say "Laying out the players' folders below $WORK/ATCommand and writing sentrel.cfg"
e2e_player_dir $A
e2e_player_dir $B
e2e_settings DelayBeforeSongCheck=2000 SongCheckInterval=1000
(cd "$WORK" && find ATCommand -type f | sort | show)
show <"$WORK/sentrel/sentrel.cfg"

say "Starting the simulated players $A and $B (control pages on port 8080) and the watcher"
e2e_start_player $A
e2e_start_player $B
e2e_start_watcher
tail -n 4 "$WORK/sentrel/sentrel.log" | show

step "1. At player $A the user starts the playlist '$TRIGGER'"
play $A "\\\\PC\\ATCommand\\$A\\$TRIGGER"
e2e_wait 5 e2e_requests_have $A 'GET /apimsg.asp?line1=Choose+a+song'
echo "  The watcher stopped and cleared the player and asks for a song. Display of $A:"
e2e_control $A display | show

step "2. Meanwhile player $B opens its trigger too"
play $B "\\\\PC\\ATCommand\\$B\\$TRIGGER"
e2e_wait 5 e2e_requests_have $B 'GET /apimsg.asp?line1=Someone'
echo "  Display of $B:"
e2e_control $B display | show

song='\\PC\music\Ambient\Drift.mp3'
step "3. At player $A the user plays a song: $song"
play $A "$song"
echo "  Waiting for the watcher to see the song, run the generator and start the mix..."
e2e_wait 30 e2e_requests_have $A 'GET /apicmd.asp?cmd=play' || echo "  (no mix played; see $WORK/sentrel/sentrel.log)"
echo "  Display of $A:"
e2e_control $A display | show
echo "  Queue of $A (* is playing):"
e2e_control $A queue | show
echo "  Status of $A:"
e2e_control $A state | tr -d '\r' | grep -E '^(State|Title|Artist|SourceID)=' | show

step "4. What happened, as the watcher logged it ($WORK/sentrel/sentrel.log)"
grep -E 'ACCESS|Playlist generation|generatePlaylist' "$WORK/sentrel/sentrel.log" | grep -v 'Checking to see' | show
echo "  The generated playlist ($WORK/ATCommand/Auto Generated Playlist.m3u):"
tr -d '\r' <"$WORK/ATCommand/Auto Generated Playlist.m3u" | show
echo "  Why the library chose the first songs (songlib mix 'Ambient\Drift.mp3'):"
"$WORK/sentrel/songlib" mix 'Ambient\Drift.mp3' | tr -d '\r' | sed -n '2,11p' | show

say "Stopping the watcher and the players"
kill -TERM "$WATCHER"
wait "$WATCHER" || true
tail -n 2 "$WORK/sentrel/sentrel.log" | show
e2e_cleanup
echo "Demo over; nothing is left running. Its files are in $WORK/."
