#!/usr/bin/env bash
# Makes a corpus of synthetic songs in four clearly different styles, for benches and
# tests of the analysis and the mixer.
#
#   make_corpus.sh SONGS-PER-STYLE OUTDIR [LONGEST]
#
# Styles: "pads" (slow sine pads, no beat), "percussion" (fast noisy percussion,
# 140-175 BPM), "chords" (mid-tempo chords over a kick, 88-118 BPM), "leads" (bright
# square-wave melodies, 105-135 BPM). Songs last 30 to 180 s (with LONGEST, 12 s to
# LONGEST seconds: a corpus quick to make and analyse) and rotate through MP3, FLAC,
# Ogg Vorbis and WAV. The same arguments always give the same songs.
#
# Tags carry the noise a real library has: every fifth song has no genre, the genre
# "Electronic" spans the percussion and leads styles, one compilation album gathers
# songs of every style under "Various Artists", and WAV files have no tags at all.
#
# Writes OUTDIR/music/song_NNN.EXT and OUTDIR/manifest.tsv, one line per song:
#   path (relative to OUTDIR), style, format, seconds, title, artist, album,
#   album artist, genre, track, compilation (1 or 0), bpm (the beat the song was made
#   with; 0 for the beatless pads)
# with the tags as they are in the file (empty when absent).
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 || ! $1 =~ ^[0-9]+$ || $1 -lt 1 || ! ${3:-13} =~ ^[0-9]+$ || ${3:-13} -lt 13 ]]; then
  echo "usage: $0 SONGS-PER-STYLE OUTDIR [LONGEST (13 or more seconds)]" >&2
  exit 2
fi
per_style=$1
out=$2
longest=${3:-}
mkdir -p "$out/music" "$out/.work"

styles=(pads percussion chords leads)
formats=(mp3 flac ogg wav)
artists_pads=("Slow Rooms" "Glass Horizon")
artists_percussion=("Breakneck Unit" "Static Feet")
artists_chords=("The Mid Tempos" "Porch Light")
artists_leads=("Square Wave Club" "Pulse Width")

# note FREQ SEMITONES: the frequency that many semitones above FREQ.
note() { awk -v f="$1" -v s="$2" 'BEGIN { printf "%.3f", f * 2 ^ (s / 12) }'; }
# calc EXPRESSION: a number from awk arithmetic.
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }

make_pads() {  # work seconds index
  local work=$1 seconds=$2 i=$3
  local roots=(110 123.47 130.81 146.83 164.81 174.61 196 220)
  local r=${roots[$((i % 8))]}
  local rate; rate=$(calc "0.07 + 0.03 * ($i % 5)")
  sox -R -n -r 44100 -c 4 -b 16 "$work/chord.wav" synth "$seconds" \
    sine "$r" sine "$(note "$r" 4)" sine "$(note "$r" 7)" sine "$(note "$r" 12)"
  sox -R "$work/chord.wav" "$work/song.wav" remix - tremolo "$rate" 60 \
    reverb 60 fade t 4 "$seconds" 5 gain -n -9 channels 2
  echo 0 > "$work/bpm"
}

make_percussion() {
  local work=$1 seconds=$2 i=$3
  local bpm=$((140 + (i * 7) % 36))
  local half; half=$(calc "30 / $bpm")
  # Eighth-note cells: a noise kick on beats 1 and 3, a snare on 2 and 4, hats between.
  sox -R -n -r 44100 -c 1 -b 16 "$work/kick.wav" synth 0.1 brownnoise lowpass 300 \
    fade q 0.002 0.1 0.08 gain -n -3 pad 0 "$(calc "$half - 0.1")"
  sox -R -n -r 44100 -c 1 -b 16 "$work/snare.wav" synth 0.09 pinknoise \
    fade q 0.002 0.09 0.08 gain -n -3 pad 0 "$(calc "$half - 0.09")"
  sox -R -n -r 44100 -c 1 -b 16 "$work/hat.wav" synth 0.03 whitenoise gain -6 highpass 5000 \
    fade q 0.001 0.03 0.025 gain -n -12 pad 0 "$(calc "$half - 0.03")"
  sox -R "$work/kick.wav" "$work/hat.wav" "$work/snare.wav" "$work/hat.wav" "$work/bar.wav"
  local bars; bars=$(awk -v s="$seconds" -v h="$half" 'BEGIN { printf "%d", s / (4 * h) + 1 }')
  sox -R "$work/bar.wav" "$work/song.wav" repeat "$bars" trim 0 "$seconds" \
    gain -n -6 channels 2
  echo "$bpm" > "$work/bpm"
}

make_chords() {
  local work=$1 seconds=$2 i=$3
  local bpm=$((88 + (i * 11) % 31))
  local beat; beat=$(calc "60 / $bpm")
  local roots=(130.81 146.83 164.81 174.61 196 220)
  local r=${roots[$((i % 6))]}
  local degrees=(0 5 7 0) part=0 d
  sox -R -n -r 44100 -c 1 -b 16 "$work/kick.wav" synth 0.15 sine 90-45 \
    fade q 0.002 0.15 0.12 pad 0 "$(calc "$beat - 0.15")"
  sox -R "$work/kick.wav" "$work/kick.wav" "$work/kick.wav" "$work/kick.wav" "$work/kicks.wav"
  for d in "${degrees[@]}"; do
    local root; root=$(note "$r" "$d")
    sox -R -n -r 44100 -c 3 -b 16 "$work/tones.wav" synth "$(calc "4 * $beat")" \
      triangle "$root" triangle "$(note "$root" 4)" triangle "$(note "$root" 7)"
    sox -R "$work/tones.wav" "$work/chord.wav" remix - lowpass 1800 fade q 0.02 0 0.1 gain -n -8
    sox -R -m "$work/chord.wav" "$work/kicks.wav" "$work/bar$part.wav"
    part=$((part + 1))
  done
  sox -R "$work"/bar0.wav "$work"/bar1.wav "$work"/bar2.wav "$work"/bar3.wav "$work/phrase.wav"
  local phrases; phrases=$(awk -v s="$seconds" -v b="$beat" 'BEGIN { printf "%d", s / (16 * b) + 1 }')
  sox -R "$work/phrase.wav" "$work/song.wav" repeat "$phrases" trim 0 "$seconds" \
    gain -n -6 channels 2
  echo "$bpm" > "$work/bpm"
}

make_leads() {
  local work=$1 seconds=$2 i=$3
  local bpm=$((105 + (i * 13) % 31))
  local eighth; eighth=$(calc "30 / $bpm")
  local base; base=$(note 440 $((i % 7)))
  # Eight notes over two bars of 4/4: lengths in eighths, rotated per song.
  local scale=(0 3 5 7 10 12 15 17) rhythm=(2 2 1 1 2 2 2 4) files=() n
  for n in 0 1 2 3 4 5 6 7; do
    local step=${scale[$(((n * 5 + i) % 8))]}
    local length; length=$(calc "${rhythm[$(((n + i) % 8))]} * $eighth")
    sox -R -n -r 44100 -c 1 -b 16 "$work/note$n.wav" synth "$length" square "$(note "$base" "$step")" \
      fade q 0.004 "$length" 0.03 gain -3
    files+=("$work/note$n.wav")
  done
  sox -R "${files[@]}" "$work/phrase.wav"
  local length; length=$(soxi -D "$work/phrase.wav")
  local phrases; phrases=$(awk -v s="$seconds" -v l="$length" 'BEGIN { printf "%d", s / l + 1 }')
  sox -R "$work/phrase.wav" "$work/song.wav" repeat "$phrases" trim 0 "$seconds" \
    echo 0.8 0.7 120 0.25 gain -n -8 channels 2
  echo "$bpm" > "$work/bpm"
}

# tag_song FILE FORMAT TITLE ARTIST ALBUM ALBUMARTIST GENRE TRACK COMPILATION
tag_song() {
  local file=$1 format=$2 title=$3 artist=$4 album=$5 albumartist=$6 genre=$7 track=$8 comp=$9
  case $format in
    mp3)
      local args=(-t "$title" -a "$artist" -A "$album" -T "$track" --TPE2 "$albumartist")
      if [[ -n $genre ]]; then args+=(--TCON "$genre"); fi
      if [[ $comp == 1 ]]; then args+=(--TXXX "COMPILATION:1"); fi
      id3v2 "${args[@]}" "$file" > /dev/null ;;
    flac)
      local args=(--set-tag="TITLE=$title" --set-tag="ARTIST=$artist" --set-tag="ALBUM=$album"
                  --set-tag="ALBUMARTIST=$albumartist" --set-tag="TRACKNUMBER=$track")
      if [[ -n $genre ]]; then args+=(--set-tag="GENRE=$genre"); fi
      if [[ $comp == 1 ]]; then args+=(--set-tag="COMPILATION=1"); fi
      metaflac "${args[@]}" "$file" ;;
    ogg)
      local args=(-t "TITLE=$title" -t "ARTIST=$artist" -t "ALBUM=$album"
                  -t "ALBUMARTIST=$albumartist" -t "TRACKNUMBER=$track")
      if [[ -n $genre ]]; then args+=(-t "GENRE=$genre"); fi
      if [[ $comp == 1 ]]; then args+=(-t "COMPILATION=1"); fi
      vorbiscomment -w "${args[@]}" "$file" ;;
  esac
}

genre_of() {  # style index-within-style song-index
  local style=$1 k=$2 i=$3
  if (( i % 5 == 4 )); then echo ""; return; fi
  case $style in
    pads) echo "Ambient" ;;
    percussion) if (( k % 3 == 0 )); then echo "Electronic"; else echo "Drum & Bass"; fi ;;
    chords) echo "Pop" ;;
    leads) echo "Electronic" ;;
  esac
}

make_song() {
  local i=$1
  local style=${styles[$((i % 4))]} k=$((i / 4))
  local format=${formats[$(((k + i / 8) % 4))]}
  local seconds=$((30 + (i * 53) % 151))
  if [[ -n $longest ]]; then seconds=$((12 + (i * 53) % (longest - 11))); fi
  local name; name=$(printf "song_%03d.%s" "$i" "$format")
  local work="$out/.work/$i"
  rm -rf "$work" && mkdir -p "$work"
  "make_$style" "$work" "$seconds" "$k"
  case $format in
    mp3) lame --quiet -V 4 "$work/song.wav" "$out/music/$name" ;;
    flac) flac -s -f -o "$out/music/$name" "$work/song.wav" ;;
    ogg) oggenc -Q -q 4 -o "$out/music/$name" "$work/song.wav" ;;
    wav) cp "$work/song.wav" "$out/music/$name" ;;
  esac
  local -n artists="artists_$style"
  local artist=${artists[$((k % 2))]}
  local album="$artist - Volume $((k % 4 / 2 + 1))" albumartist=$artist comp=0
  local track=$((k / 4 + 1))
  if (( i % 7 == 3 )); then
    album="Synthetic Compilation"; albumartist="Various Artists"; comp=1; track=$((i / 7 + 1))
  fi
  local title; title="$(tr '[:lower:]' '[:upper:]' <<< "${style:0:1}")${style:1} Study $((k + 1))"
  local genre; genre=$(genre_of "$style" "$k" "$i")
  if [[ $format == wav ]]; then
    title=""; artist=""; album=""; albumartist=""; genre=""; track=""; comp=0
  else
    tag_song "$out/music/$name" "$format" "$title" "$artist" "$album" "$albumartist" \
      "$genre" "$track" "$comp"
  fi
  local bpm; bpm=$(cat "$work/bpm")
  printf "music/%s\t%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%d\n" "$name" "$style" "$format" \
    "$seconds" "$title" "$artist" "$album" "$albumartist" "$genre" "$track" "$comp" "$bpm" > "$work.line"
  rm -rf "$work"
}

export -f make_song make_pads make_percussion make_chords make_leads tag_song genre_of note calc
export out longest
total=$((per_style * 4))
jobs=$(nproc 2>/dev/null || echo 4)
# Arrays do not cross into the child shells: each rebuilds them from this file's text.
defs=$(declare -p styles formats artists_pads artists_percussion artists_chords artists_leads)
export defs
seq 0 $((total - 1)) | xargs -P "$jobs" -I{} bash -c 'set -euo pipefail; eval "$defs"; make_song {}'

{
  printf "path\tstyle\tformat\tseconds\ttitle\tartist\talbum\talbumartist\tgenre\ttrack\tcompilation\tbpm\n"
  for ((i = 0; i < total; i++)); do cat "$out/.work/$i.line"; done
} > "$out/manifest.tsv"
rm -rf "$out/.work"
echo "made $total songs in $out/music, manifest $out/manifest.tsv"
