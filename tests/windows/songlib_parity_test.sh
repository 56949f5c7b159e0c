#!/usr/bin/env bash
# The same music catalogued by the Linux songlib and by songlib.exe under Wine:
# the same songs (a file named "Café Ünïcode.mp3" among them, and an Ogg Vorbis
# file that FFmpeg refuses, which both analyse with their second decoder), tags and
# analysis status, features within a relative 1e-5 (catalog_parity.exe), the same mixes;
# and either catalog used by the other system's generator gives the same
# playlists as its own.
#   songlib_parity_test.sh WINDOWS_BIN LINUX_BIN CATALOG_PARITY_EXE OGG_REFUSED_EXE
# Skipped (77) when the Linux programs are not built (scripts/build.sh builds them).
set -euo pipefail
# The encoders read the tags on their command lines in the locale's characters.
export LC_ALL=C.UTF-8
win_bin=$1 linux_bin=$2 parity=$3 refuse=$4
here=$(cd "$(dirname "$0")" && pwd)
for program in songlib Vorblend; do
  if [ ! -x "$linux_bin/$program" ]; then
    echo "SKIP: no Linux $program in $linux_bin to compare with (scripts/build.sh builds it)"
    exit 77
  fi
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
wine_run() { bash "$here/wine_run.sh" "$@"; }
# The Windows name of a local file: Wine's drive Z: is the root folder.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*"; exit 1; }

# The music, in a folder named beyond ASCII: songs of three styles whose sound
# moves (pitch sweeps, beats, noise), in the formats songlib reads, one file named
# beyond ASCII. A perfectly steady tone would make the spread of its features a
# few rounding steps, compared relatively.
music="$WORK/Müsik für alle"
song() {  # song FILE STYLE SECONDS TITLE ARTIST ALBUM GENRE YEAR
  local file=$1 style=$2 seconds=$3 wav="$1.tmp.wav"
  mkdir -p "$(dirname "$file")"
  case $style in
    rock)    sox -q -R -n -r 22050 -c 1 -b 16 "$wav" synth "$seconds" square 110-220 square 165-330 tremolo 8 60 gain -6 ;;
    ambient) sox -q -R -n -r 22050 -c 1 -b 16 "$wav" synth "$seconds" sine 220-660 sine 330-990 tremolo 0.3 40 gain -9 ;;
    techno)  sox -q -R -n -r 22050 -c 1 -b 16 "$wav" synth "$seconds" pinknoise synth sine amod 2.1 100 gain -6 ;;
  esac
  case $file in
    *.mp3)  lame --quiet -b 128 --tt "$4" --ta "$5" --tl "$6" --tg "$7" --ty "$8" "$wav" "$file" ;;
    *.flac) flac --silent -f -T "TITLE=$4" -T "ARTIST=$5" -T "ALBUM=$6" -T "GENRE=$7" -T "DATE=$8" -o "$file" "$wav" ;;
    *.ogg)  oggenc -Q -t "$4" -a "$5" -l "$6" -G "$7" -d "$8" -o "$file" "$wav" ;;
    *.wav)  cp "$wav" "$file" ;;
    *)      ffmpeg -loglevel error -i "$wav" -metadata title="$4" -metadata artist="$5" -metadata album="$6" \
              -metadata genre="$7" -metadata date="$8" "$file" ;;
  esac
  rm -f "$wav"
}
song "$music/Rock/Power Chords.mp3" rock 14 "Power Chords" "The Squares" Loud Rock 1994
song "$music/Rock/Riff Raff.flac" rock 12 "Riff Raff" "Fuzz Box" Gain Rock 1999
song "$music/Rock/Overdrive.ogg" rock 13 Overdrive "Stack Heads" Gain Rock 2001
song "$music/Rock/Café Ünïcode.mp3" rock 12 "Café" "Ünïcode Band" "Äccents" Rock 2003
song "$music/Ambient/Drift.mp3" ambient 12 Drift "Slow Tide" Waters Ambient 2004
song "$music/Ambient/Haze.flac" ambient 15 Haze "Mist Choir" Waters Ambient 2005
song "$music/Ambient/Still Air.ogg" ambient 12 "Still Air" "Cloud Room" Calm Ambient 2007
song "$music/Ambient/Tide.wav" ambient 12 "" "" "" "" 0
song "$music/Electronic/Pulse.mp3" techno 12 Pulse "Grid Unit" Signals Electronic 2012
song "$music/Electronic/Static.flac" techno 14 Static "Modem Choir" Signals Electronic 2013
song "$music/Electronic/Carrier.m4a" techno 12 Carrier "Bit Shift" Handshake Electronic 2015
song "$music/Electronic/Noise Floor.wma" techno 12 "Noise Floor" "Null Set" Handshake Electronic 2016
song "$music/Electronic/Hum.opus" ambient 12 Hum "Null Set" Handshake Electronic 2016
printf 'not music' >"$music/Rock/Broken.mp3"
# Its headers given again before the audio, as some encoders wrote them.
song "$WORK/repeated.ogg" rock 15 "Said Twice" "Echo Heads" Again Rock 2018
wine_run "$refuse" "$(windows_path "$WORK/repeated.ogg")" "$(windows_path "$WORK/refused.ogg")" ||
  fail "ogg_refused made no file"
! ffprobe -loglevel quiet "$WORK/refused.ogg" || fail "FFmpeg reads refused.ogg: it no longer needs the second decoder"
mv "$WORK/refused.ogg" "$music/Rock/Said Twice.ogg"

# One catalog by each songlib, of the same folder under the same share.
mkdir -p "$WORK/linux" "$WORK/windows"
cp "$linux_bin/songlib" "$linux_bin/Vorblend" "$WORK/linux/"
cp "$win_bin/songlib.exe" "$win_bin/Vorblend.exe" "$WORK/windows/"
linux_songlib() { "$WORK/linux/songlib" --db "$WORK/linux/songlib.db" "$@" >"$WORK/out" 2>&1 || { cat "$WORK/out"; fail "songlib $*"; }; }
windows_songlib() { wine_run "$WORK/windows/songlib.exe" --db "$(windows_path "$WORK/windows/songlib.db")" "$@" >"$WORK/out" 2>&1 || { cat "$WORK/out"; fail "songlib.exe $*"; }; }
linux_songlib root add "$music" '\\PC\music'
windows_songlib root add "$(windows_path "$music")" '\\PC\music'
for command in scan "analyse --jobs 4" list; do
  linux_songlib $command
  tr -d '\r' <"$WORK/out" >"$WORK/linux-${command%% *}"
  windows_songlib $command
  tr -d '\r' <"$WORK/out" >"$WORK/windows-${command%% *}"
done
for system in linux windows; do
  grep -q 'Said Twice.ogg	Echo Heads	Said Twice	.*	analysed	' "$WORK/$system-list" ||
    fail "the $system songlib did not analyse Said Twice.ogg: $(grep 'Said Twice' "$WORK/$system-list")"
done
grep -q 'Café Ünïcode.mp3	Ünïcode Band	Café	Äccents' "$WORK/windows-list" ||
  fail "songlib.exe did not read Café Ünïcode.mp3: $(cat "$WORK/windows-list")"
diff "$WORK/linux-list" "$WORK/windows-list" || fail "the songs differ"

# Tags, status and features; the Linux catalog read by Windows code.
wine_run "$parity" "$(windows_path "$WORK/linux/songlib.db")" "$(windows_path "$WORK/windows/songlib.db")" \
  >"$WORK/parity" 2>&1 || { cat "$WORK/parity"; fail "the catalogs differ"; }
tr -d '\r' <"$WORK/parity"

# The mixes, by sound and by tags, entries in the same order.
for seed in 'Rock\Power Chords.mp3' 'Ambient\Drift.mp3' 'Rock\Café Ünïcode.mp3' 'Ambient\Tide.wav'; do
  linux_songlib mix "$seed"
  grep -v '^#' "$WORK/out" | tr -d '\r' >"$WORK/linux-mix"
  windows_songlib mix "$seed"
  grep -v '^#' "$WORK/out" | tr -d '\r' >"$WORK/windows-mix"
  [ -s "$WORK/linux-mix" ] || fail "no mix around $seed"
  diff "$WORK/linux-mix" "$WORK/windows-mix" || fail "the mixes around $seed differ"
done

# Each generator on the other system's catalog (copies: a run records its mix).
job() {  # job FILE SONG PLAYLIST RESULT
  printf 'song\r\n%s\r\n%s\r\n%s\r\n' "$2" "$3" "$4" >"$1"
}
# The seed's name beyond ASCII: the Windows player names it in the PC's code page.
seed='Rock\Café Ünïcode.mp3'
for run in linux-own linux-other windows-own windows-other; do
  dir=$WORK/$run
  mkdir -p "$dir"
  case $run in
    linux-own|windows-other) cp "$WORK/linux/songlib.db" "$dir/" ;;
    *) cp "$WORK/windows/songlib.db" "$dir/" ;;
  esac
  case $run in
    linux-*)
      job "$dir/pl.txt" "$seed" "$dir/mix.m3u" "$dir/plresult.txt"
      SONGLIB_DB=$dir/songlib.db "$WORK/linux/Vorblend" "$dir/pl.txt" </dev/null >"$dir/out" 2>&1 || true ;;
    windows-*)
      job "$dir/pl.txt" "$(iconv -f UTF-8 -t WINDOWS-1252 <<<"$seed")" "$(windows_path "$dir/mix.m3u")" \
        "$(windows_path "$dir/plresult.txt")"
      SONGLIB_DB=$(windows_path "$dir/songlib.db") wine_run "$WORK/windows/Vorblend.exe" \
        "$(windows_path "$dir/pl.txt")" >"$dir/out" 2>&1 || true ;;
  esac
  [ "$(tr -d '\r' <"$dir/plresult.txt" 2>/dev/null)" = success ] ||
    fail "$run: the generator did not succeed: $(cat "$dir/out")"
done
# The Windows generator writes the entries in the PC's code page, which the
# players read (Wine's here: Windows-1252), the Linux one in UTF-8.
iconv -f UTF-8 -t WINDOWS-1252 "$WORK/linux-own/mix.m3u" >"$WORK/linux-own/mix-1252.m3u" ||
  fail "the Linux playlist has a name that Windows-1252 cannot hold"
for run in linux-other windows-own windows-other; do
  expected=$WORK/linux-own/mix.m3u
  [[ $run == windows-* ]] && expected=$WORK/linux-own/mix-1252.m3u
  cmp -s "$expected" "$WORK/$run/mix.m3u" ||
    fail "$run: another playlist: $(diff <(tr -d '\r' <"$expected") <(tr -d '\r' <"$WORK/$run/mix.m3u") | iconv -f WINDOWS-1252 -t UTF-8)"
done
echo "the same songs, analysis, mixes and playlists on Linux and Windows"
