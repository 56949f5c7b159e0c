#!/usr/bin/env bash
# Prints THIRD-PARTY-NOTICES.txt of the Windows release: the libraries that
# sentrel.exe, Vorblend.exe and songlib.exe hold (linked statically), each with
# its version, its licence and where its source is, followed by the copyright
# files of the Debian packages the libraries were built from (made by
# scripts/build-windows-deps.sh from the source packages of the same versions)
# and the full text of the GNU Lesser General Public License 2.1.
#   third-party-notices.sh >THIRD-PARTY-NOTICES.txt
set -euo pipefail

# Each library: the Debian package whose copyright file holds its notices, and the
# line that says what it is and under which licence it is used here.
libraries=(
  "libsqlite3-dev|SQLite, the catalog's database engine: in the public domain."
  "libtag1-dev|TagLib, the tag reader: GNU LGPL 2.1 (or the Mozilla Public License 1.1)."
  "libavcodec-dev|FFmpeg (libavformat, libavcodec, libswresample, libavutil), the audio decoders: GNU LGPL 2.1 or later; built without its GPL parts."
  "libogg-dev|libogg, the Ogg container reader of songlib's second Ogg Vorbis decoder: BSD 3-clause licence."
  "libvorbis-dev|libvorbis and libvorbisfile, songlib's second Ogg Vorbis decoder: BSD 3-clause licence."
  "nlohmann-json3-dev|JSON for Modern C++ (nlohmann-json), songlib's JSON output: MIT License."
  "mingw-w64-i686-dev|The mingw-w64 runtime and its POSIX threads (winpthreads): public domain, ZPL 2.1 and MIT-style licences."
  "gcc-mingw-w64-base|The GCC runtime (libgcc, libstdc++): GNU GPL 3 with the GCC Runtime Library Exception, which lets programs compiled by GCC carry it under their own terms."
)

version_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }
copyright_of() {
  local file=/usr/share/doc/$1/copyright
  [ -f "$file" ] || { echo "third-party-notices: $file is missing: install $1 (scripts/build-windows-deps.sh does)" >&2; exit 1; }
  cat "$file"
}
lgpl=/usr/share/common-licenses/LGPL-2.1
[ -f "$lgpl" ] || { echo "third-party-notices: $lgpl is missing (package base-files)" >&2; exit 1; }

cat <<'EOF'
Third-party software in sentrel for Windows
===========================================

sentrel.exe, Vorblend.exe and songlib.exe are linked statically with the
libraries below; songlib-watch.exe with the last two (the mingw-w64 and GCC
runtimes) alone. sentrel itself is under the MIT License (LICENSE.txt).

The libraries were built, unchanged, from Debian's source packages of the
versions named here ("apt-get source NAME=VERSION" on Debian 12 fetches each
one). sentrel's own sources and scripts/build-windows-deps.sh, which builds
these libraries, let anyone build the programs again against a changed
library: scripts/package-windows.sh links them and makes this release.

EOF
for entry in "${libraries[@]}"; do
  package=${entry%%|*}
  printf -- '- %s\n  Source: %s\n' "${entry#*|}" "$(version_of "$package")"
done
for entry in "${libraries[@]}"; do
  package=${entry%%|*}
  printf '\n\n=== %s: the copyright file of the Debian package %s ===\n\n' "$(version_of "$package")" "$package"
  copyright_of "$package"
done
printf '\n\n=== The GNU Lesser General Public License, version 2.1 ===\n\n'
cat "$lgpl"
