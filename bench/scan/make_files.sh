#!/usr/bin/env bash
# Makes a folder of music files for the scan bench: four short tagged songs (MP3,
# FLAC, Ogg Vorbis, M4A), each copied under many names into folders of 20.
#
#   make_files.sh COUNT OUTDIR
#
# Writes OUTDIR/music/NNN/song_NNNNN.EXT. The same arguments always give the same files.
set -euo pipefail

if [[ $# -ne 2 || ! $1 =~ ^[0-9]+$ || $1 -lt 1 ]]; then
  echo "usage: $0 COUNT OUTDIR" >&2
  exit 2
fi
count=$1
out=$2
work="$out/.work"
rm -rf "$out/music" "$work"
mkdir -p "$out/music" "$work"

sox -n -r 44100 -c 2 -b 16 "$work/source.wav" synth 5 sine 440 sine 660 vol 0.3
lame --quiet --ta "Scan Bench" --tl "Bench Album" --tt "Bench Song" --tg "Rock" --ty 2001 \
  "$work/source.wav" "$work/song.mp3"
flac --silent -f -T ARTIST="Scan Bench" -T ALBUM="Bench Album" -T TITLE="Bench Song" -T GENRE=Rock \
  -T DATE=2001 "$work/source.wav" -o "$work/song.flac"
oggenc -Q -a "Scan Bench" -l "Bench Album" -t "Bench Song" -G Rock -d 2001 "$work/source.wav" \
  -o "$work/song.ogg"
ffmpeg -nostdin -loglevel error -y -i "$work/source.wav" -c:a aac -metadata artist="Scan Bench" \
  -metadata album="Bench Album" -metadata title="Bench Song" -metadata genre=Rock -metadata date=2001 \
  "$work/song.m4a"

formats=(mp3 flac ogg m4a)
for ((i = 0; i < count; i++)); do
  folder=$(printf "%s/music/%03d" "$out" $((i / 20)))
  [[ -d $folder ]] || mkdir -p "$folder"
  ext=${formats[$((i % 4))]}
  cp "$work/song.$ext" "$(printf "%s/song_%05d.%s" "$folder" "$i" "$ext")"
done
rm -rf "$work"
echo "made $count files in $out/music"
