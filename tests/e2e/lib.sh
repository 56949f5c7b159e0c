# Shared by the end-to-end tests and the demo: a small library of real audio, a
# program folder with the real watcher, generator and library, simulated players
# on loopback port 80, and ways to drive and read them.
#
# Set before sourcing: BIN (folder of the built programs), WORK (an empty folder).
# The watcher is the copy in $WORK/sentrel with its files beside it, unless
# SENTREL_PROGRAM, SENTREL_CFG, SENTREL_LOG and SENTREL_ARGS (its options) name
# other places, as in a packaged layout.

TRIGGER='!Generate Playlist Based on Song.m3u'
PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  PIDS=()
}

# e2e_require_port80 ADDRESS: exits with 77 (skipped) when port 80 cannot be bound
# for want of the right, and fails when another program holds it.
e2e_require_port80() {
  "$BIN/atsim" --address "$1" --port 80 </dev/null >/dev/null 2>"$WORK/port80-probe" &
  local pid=$!
  sleep 0.3
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    return 0
  fi
  # Taken by another program (or test) is a fault of the run, not a missing right.
  if grep -q 'Address already in use' "$WORK/port80-probe"; then
    echo "FAIL: $1:80 is taken by another program: $(cat "$WORK/port80-probe")"
    exit 1
  fi
  echo "SKIP: cannot bind $1:80 (needs root or CAP_NET_BIND_SERVICE): $(cat "$WORK/port80-probe")"
  exit 77
}

# e2e_song FILE SECONDS STYLE TITLE ARTIST ALBUM GENRE YEAR: one song of a style,
# encoded and tagged after its file ending (.mp3, .flac, .ogg, .wav).
e2e_song() {
  local file=$1 seconds=$2 style=$3 title=$4 artist=$5 album=$6 genre=$7 year=$8
  local wav="$file.tmp.wav"
  mkdir -p "$(dirname "$file")"
  case $style in
    rock)    sox -q -n -r 22050 -c 1 -b 16 -e signed-integer "$wav" synth "$seconds" square 110 square 165 tremolo 8 60 gain -6 ;;
    ambient) sox -q -n -r 22050 -c 1 -b 16 -e signed-integer "$wav" synth "$seconds" sine 220 sine 330 tremolo 0.3 40 gain -9 ;;
    techno)  sox -q -n -r 22050 -c 1 -b 16 -e signed-integer "$wav" synth "$seconds" pinknoise synth sine amod 2.1 100 gain -6 ;;
  esac
  case $file in
    *.mp3)  lame --quiet -b 96 --tt "$title" --ta "$artist" --tl "$album" --tg "$genre" --ty "$year" "$wav" "$file" ;;
    *.flac) flac --silent -f -T "TITLE=$title" -T "ARTIST=$artist" -T "ALBUM=$album" -T "GENRE=$genre" \
              -T "DATE=$year" -o "$file" "$wav" ;;
    *.ogg)  oggenc -Q -t "$title" -a "$artist" -l "$album" -G "$genre" -d "$year" -o "$file" "$wav" ;;
    *.wav)  cp "$wav" "$file" ;;
  esac
  rm -f "$wav"
}

# e2e_make_music DIR: a dozen songs of three clearly different styles, each song
# by an artist of its own, two songs an album.
e2e_make_music() {
  local dir=$1
  e2e_song "$dir/Rock/Power Chords.mp3" 12 rock "Power Chords" "The Squares" "Loud" Rock 1994
  e2e_song "$dir/Rock/Feedback.mp3" 12 rock "Feedback" "Amp Eleven" "Loud" Rock 1995
  e2e_song "$dir/Rock/Riff Raff.flac" 12 rock "Riff Raff" "Fuzz Box" "Gain" Rock 1999
  e2e_song "$dir/Rock/Overdrive.ogg" 12 rock "Overdrive" "Stack Heads" "Gain" Rock 2001
  e2e_song "$dir/Ambient/Drift.mp3" 12 ambient "Drift" "Slow Tide" "Waters" Ambient 2004
  e2e_song "$dir/Ambient/Haze.flac" 12 ambient "Haze" "Mist Choir" "Waters" Ambient 2005
  e2e_song "$dir/Ambient/Still Air.ogg" 12 ambient "Still Air" "Cloud Room" "Calm" Ambient 2007
  e2e_song "$dir/Ambient/Low Sun.mp3" 12 ambient "Low Sun" "Dusk Bloom" "Calm" Ambient 2008
  e2e_song "$dir/Electronic/Pulse.mp3" 12 techno "Pulse" "Grid Unit" "Signals" Electronic 2012
  e2e_song "$dir/Electronic/Static.flac" 12 techno "Static" "Modem Choir" "Signals" Electronic 2013
  e2e_song "$dir/Electronic/Carrier.ogg" 12 techno "Carrier" "Bit Shift" "Handshake" Electronic 2015
  e2e_song "$dir/Electronic/Noise Floor.mp3" 12 techno "Noise Floor" "Null Set" "Handshake" Electronic 2016
}

# e2e_install: the program folder $WORK/sentrel with the watcher, the generator and
# the library, and the library's catalog of $WORK/music as \\PC\music, scanned and
# analysed. The catalog is named, so that it is made beside the programs even
# where an installed package's catalog exists (which a copy without one of its
# own would otherwise use); the generator then finds it there.
e2e_install() {
  mkdir -p "$WORK/sentrel"
  cp "$BIN/sentrel" "$BIN/Vorblend" "$BIN/songlib" "$WORK/sentrel/"
  local db="$WORK/sentrel/songlib.db"
  "$WORK/sentrel/songlib" --db="$db" root add "$WORK/music" '\\PC\music' >/dev/null
  "$WORK/sentrel/songlib" --db="$db" scan >"$WORK/scan.log" 2>&1
  "$WORK/sentrel/songlib" --db="$db" analyse >"$WORK/analyse.log" 2>&1
}

# e2e_player_dir ADDRESS: the player's folder below the base folder, with its
# trigger playlist and the placeholder song.
e2e_player_dir() {
  local dir="$WORK/ATCommand/$1"
  mkdir -p "$dir"
  printf 'please wait.wav\r\n' >"$dir/$TRIGGER"
  [ -f "$WORK/please wait.wav" ] || sox -q -n -r 22050 -c 1 "$WORK/please wait.wav" synth 3 sine 440 gain -20
  cp "$WORK/please wait.wav" "$dir/please wait.wav"
}

# e2e_settings LINES...: sentrel.cfg for the base folder and the given extra lines.
e2e_settings() {
  {
    printf 'BaseMonitorDir=%s\n' "$WORK/ATCommand"
    printf 'PlaylistOutputFilename=%s\n' "$WORK/ATCommand/Auto Generated Playlist.m3u"
    printf '%s\n' "$@"
  } >"${SENTREL_CFG:-$WORK/sentrel/sentrel.cfg}"
}

# e2e_start_player ADDRESS [PASSWORD]: a simulated player on ADDRESS:80 with its
# control page on ADDRESS:8080, seeing the base folder and the music as shares
# (named in the character set E2E_CODE_PAGE when it is set).
e2e_start_player() {
  local address=$1 password=${2:-}
  local args=(--address "$address" --port 80 --control-port 8080 --name "$address"
              --share '\\PC\ATCommand='"$WORK/ATCommand" --share '\\PC\music='"$WORK/music"
              --ready-file "$WORK/ready-$address")
  [ -n "$password" ] && args+=(--password "$password")
  # The PC's character set, in which the player names the shares' files.
  [ -n "${E2E_CODE_PAGE:-}" ] && args+=(--code-page "$E2E_CODE_PAGE")
  "$BIN/atsim" "${args[@]}" </dev/null 2>"$WORK/atsim-$address.log" &
  PIDS+=($!)
  e2e_wait 5 test -s "$WORK/ready-$address" || { echo "FAIL: player $address did not start"; return 1; }
}

# e2e_start_watcher: starts sentrel (through the command in WATCHER_AS, if set)
# and waits until it polls.
WATCHER_AS=()
[ -n "${SENTREL_ARGS+set}" ] || SENTREL_ARGS=()
e2e_start_watcher() {
  "${WATCHER_AS[@]}" "${SENTREL_PROGRAM:-$WORK/sentrel/sentrel}" "${SENTREL_ARGS[@]}" </dev/null >"$WORK/sentrel.out" 2>&1 &
  WATCHER=$!
  PIDS+=($WATCHER)
  e2e_wait 10 e2e_logged '[monitorFiles] Entering monitoring loop' || { echo "FAIL: watcher did not start"; return 1; }
  # Access times count in whole seconds: an open within the second of the
  # baseline leaves the file's time as it was and is not seen.
  sleep 1.2
}

# e2e_control ADDRESS COMMAND [PATH]: a command of the player's control page.
e2e_control() {
  local url="http://$1:8080/control/$2"
  if [ $# -ge 3 ]; then curl -sfG --max-time 5 --data-urlencode "path=$3" "$url"; else curl -sf --max-time 5 "$url"; fi
}

# e2e_requests ADDRESS: the request lines the player received, in order.
e2e_requests() { e2e_control "$1" requests | tr -d '\r' | grep -a '^GET '; }

e2e_logged() { grep -qF -- "$1" "${SENTREL_LOG:-$WORK/sentrel/sentrel.log}" 2>/dev/null; }
e2e_log_count() { grep -cF -- "$1" "${SENTREL_LOG:-$WORK/sentrel/sentrel.log}" 2>/dev/null; }

# e2e_wait SECONDS COMMAND...: true as soon as COMMAND succeeds, false after SECONDS.
e2e_wait() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  while ! "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

e2e_requests_have() { e2e_requests "$1" | grep -qF -- "$2"; }
