#!/usr/bin/env bash
# Fetches a corpus of real music that nobody here made, labelled by its package: the
# music folders of twelve of Debian's game and game-music packages (orchestral, rock,
# ambient, electronic, chiptune-like, jazz, adventure scores), about 270 songs of 20 s
# or more, from about 1 GB of packages. They are downloaded with apt-get download,
# their music folders alone are unpacked into a cache outside the project, made
# again only when a package's version (or this recipe) changes:
#
#   ${SENTREL_CACHE:-$HOME/.cache/sentrel}/music-<key>/music/<package>/...
#   ${SENTREL_CACHE:-$HOME/.cache/sentrel}/music-<key>/manifest.tsv
#
# The manifest has one line per song: its path (relative to the corpus folder) and its
# style (the package). The songs keep their folders and their tags as the packages
# ship them (some have none). Files shorter than 20 s (jingles, stings) are left out.
# Prints the corpus folder on its last line.
#
#   fetch-music-corpus.sh            fetch when missing, print the folder
#   fetch-music-corpus.sh --where    only print the folder of the newest corpus in the
#                                    cache, without asking the package lists (exit
#                                    code 1 when there is none yet)
set -euo pipefail

# Each package and the folder of its music in the unpacked package; a folder ending
# in .pk3 is a zip archive, and the part after the colon the folder in it.
declare -A music_of=(
  [wesnoth-1.16-music]=usr/share/games/wesnoth/1.16/data/core/music
  [warzone2100-music]=usr/share/games/warzone2100/music
  [nexuiz-music]=usr/share/games/nexuiz/data/music.pk3:sound/cdtracks
  [singularity-music]=usr/share/games/singularity/music
  [ufoai-music]=usr/share/games/ufoai/base/0music.pk3:music
  [hyperrogue-music]=usr/share/hyperrogue/music
  [drascula-music]=usr/share/scummvm/drascula/audio
  [planetblupi-music-ogg]=usr/share/planetblupi/music
  [flare-game]=usr/share/games/flare/mods/fantasycore/music
  [openclonk-data]=usr/share/games/openclonk/Music.ocg
  [xmoto-data]=usr/share/games/xmoto/Textures/Musics
  [neverball-common]=usr/share/games/neverball/bgm
)
packages=(wesnoth-1.16-music warzone2100-music nexuiz-music singularity-music ufoai-music hyperrogue-music
          drascula-music planetblupi-music-ogg flare-game openclonk-data xmoto-data neverball-common)
# Raised whenever what the recipe takes from the packages changes.
recipe=2
shortest_seconds=20
cache=$(bash "$(dirname "$0")/cache-dir.sh")

as_root=()
[ "$(id -u)" = 0 ] || as_root=(sudo)

if [[ ${1:-} == --where ]]; then
  newest=$(ls -td "$cache"/music-*/ 2>/dev/null | while IFS= read -r d; do
    [ -f "$d/manifest.tsv" ] && { echo "${d%/}"; break; }
  done || true)
  [ -n "$newest" ] || { echo "no music corpus in $cache yet: run $0" >&2; exit 1; }
  echo "$newest"
  exit 0
fi

# package=version of each package, in the order asked for; fails when one is unknown.
versions() {
  local shown
  shown=$(apt-cache show --no-all-versions "${packages[@]}" 2>/dev/null |
          awk '/^Package: /{p=$2} /^Version: /{print p "=" $2}') || return 1
  local p line
  for p in "${packages[@]}"; do
    line=$(grep -m1 "^$p=" <<< "$shown") || return 1
    echo "$line"
  done
}

if ! list=$(versions); then
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  list=$(versions) || { echo "Debian's package lists have no ${packages[*]}" >&2; exit 1; }
fi
key=$(printf 'recipe %s\n%s\n' "$recipe" "$list" | sha256sum | cut -c1-12)
corpus="$cache/music-$key"

if [ -f "$corpus/manifest.tsv" ]; then
  echo "$corpus"
  exit 0
fi

for tool in unzip:unzip ffprobe:ffmpeg soxi:sox; do
  command -v "${tool%%:*}" > /dev/null ||
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${tool#*:}" >&2
done
work=$(mktemp -d "$cache/.music-XXXXXX" 2>/dev/null || { mkdir -p "$cache" && mktemp -d "$cache/.music-XXXXXX"; })
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir -p "$work/debs" "$work/corpus/music"
chmod 0777 "$work/debs"  # apt's download user writes there
echo "fetching ${packages[*]}" >&2
(cd "$work/debs" && apt-get download -q "${packages[@]}" >&2)

# Seconds of audio in a file: FFmpeg's reading, else libvorbis' (sox), which reads
# some Ogg files that FFmpeg refuses; 0 when neither can.
seconds() {
  local s
  s=$(ffprobe -v quiet -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null || true)
  [[ $s =~ ^[0-9.]+$ ]] || s=$(soxi -D "$1" 2>/dev/null || true)
  [[ $s =~ ^[0-9.]+$ ]] || s=0
  echo "$s"
}

# Each package's music below its own folder, in the folders the package gives it.
for p in "${packages[@]}"; do
  unpacked="$work/unpacked/$p"
  mkdir -p "$unpacked"
  dpkg-deb -x "$(ls "$work"/debs/"${p}"_*.deb)" "$unpacked"
  from=${music_of[$p]}
  if [[ $from == *.pk3:* ]]; then
    unzip -q "$unpacked/${from%%:*}" -d "$unpacked/pk3"
    from="pk3/${from#*:}"
  fi
  cp -r "$unpacked/$from" "$work/corpus/music/$p"
  rm -rf "$unpacked"
done
find "$work/corpus/music" -type f ! -name '*.ogg' ! -name '*.opus' -delete
find "$work/corpus/music" -type f | while IFS= read -r file; do
  if awk -v s="$(seconds "$file" < /dev/null)" -v least=$shortest_seconds 'BEGIN { exit !(s < least) }'; then
    rm -f "$file"
  fi
done
find "$work/corpus/music" -depth -type d -empty -delete

{
  printf "path\tstyle\n"
  (cd "$work/corpus" && find music -type f | LC_ALL=C sort) | while IFS= read -r path; do
    style=${path#music/}
    printf "%s\t%s\n" "$path" "${style%%/*}"
  done
} > "$work/corpus/manifest.tsv"
echo "$list" > "$work/corpus/packages.txt"
mv "$work/corpus" "$corpus"
echo "made $(($(wc -l < "$corpus/manifest.tsv") - 1)) songs in $corpus" >&2
echo "$corpus"
