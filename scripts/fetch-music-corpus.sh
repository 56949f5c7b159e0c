#!/usr/bin/env bash
# Fetches a corpus of real music that nobody here made, labelled by its package: the
# game soundtracks of four of Debian's free music packages (orchestral, rock and
# ambient, electronic, ambient electronic), about 110 songs and 375 MB of packages.
# They are downloaded with apt-get download and unpacked into a cache outside the
# project, made again only when a package's version changes:
#
#   ${SENTREL_CACHE:-$HOME/.cache/sentrel}/music-<key>/music/<package>/...
#   ${SENTREL_CACHE:-$HOME/.cache/sentrel}/music-<key>/manifest.tsv
#
# The manifest has one line per song: its path (relative to the corpus folder) and its
# style (the package). The songs keep their folders and their tags as the packages
# ship them (some have none). Prints the corpus folder on its last line.
#
#   fetch-music-corpus.sh            fetch when missing, print the folder
#   fetch-music-corpus.sh --where    only print the folder of the newest corpus in the
#                                    cache, without asking the package lists (exit
#                                    code 1 when there is none yet)
set -euo pipefail

packages=(wesnoth-1.16-music warzone2100-music nexuiz-music singularity-music)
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
key=$(sha256sum <<< "$list" | cut -c1-12)
corpus="$cache/music-$key"

if [ -f "$corpus/manifest.tsv" ]; then
  echo "$corpus"
  exit 0
fi

if ! command -v unzip > /dev/null; then
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends unzip >&2
fi
work=$(mktemp -d "$cache/.music-XXXXXX" 2>/dev/null || { mkdir -p "$cache" && mktemp -d "$cache/.music-XXXXXX"; })
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir -p "$work/debs" "$work/unpacked" "$work/corpus/music"
chmod 0777 "$work/debs"  # apt's download user writes there
echo "fetching ${packages[*]}" >&2
(cd "$work/debs" && apt-get download -q "${packages[@]}" >&2)
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/unpacked"; done

games="$work/unpacked/usr/share/games"
# Each package's music below its own folder, in the folders the package gives it.
cp -r "$games/wesnoth/1.16/data/core/music" "$work/corpus/music/wesnoth-1.16-music"
cp -r "$games/warzone2100/music" "$work/corpus/music/warzone2100-music"
cp -r "$games/singularity/music" "$work/corpus/music/singularity-music"
mkdir -p "$work/corpus/music/nexuiz-music"
# Nexuiz keeps its music in a zip archive (a .pk3), below sound/.
unzip -q "$games/nexuiz/data/music.pk3" -d "$work/nexuiz"
cp -r "$work/nexuiz/sound/cdtracks" "$work/corpus/music/nexuiz-music/cdtracks"
find "$work/corpus/music" -type f ! -name '*.ogg' ! -name '*.opus' -delete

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
