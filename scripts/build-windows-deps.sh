#!/usr/bin/env bash
# Builds the libraries of the 32-bit Windows programs as static i686 libraries with
# the mingw-w64 "-posix" compilers, from the source packages of the versions this
# Debian release ships: SQLite, TagLib, FFmpeg, libogg and libvorbis (the second
# decoder of Ogg Vorbis files), nlohmann-json (headers only), and GoogleTest (from
# /usr/src/googletest) for the tests.
#
#   scripts/build-windows-deps.sh [--jobs N]   builds what is missing (a warm cache
#                                              costs nothing) and prints the prefix
#   scripts/build-windows-deps.sh --print-prefix
#                                              prints the prefix without building
#
# The prefix is the last (and only) line on standard output; progress goes to
# standard error. A caller does
#   prefix=$(bash scripts/build-windows-deps.sh)
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
#         -DWIN_DEPS_PREFIX="$prefix" ...
# The prefix is an ordinary install tree: include/, lib/*.a, lib/pkgconfig/*.pc
# (static only: each .pc names everything its library links with, in Libs and
# Requires, so plain pkg-config calls link), CMake packages for find_package(GTest)
# and find_package(nlohmann_json).
#
# It lives in ${SENTREL_CACHE:-$HOME/.cache/sentrel}/windeps-<key>, the key made of
# the source versions, the compiler's version and kRecipe below; change kRecipe
# whenever the way of building changes. A run that finds its prefix complete does
# nothing else; runs at the same time wait for each other.
#
# Sources come through `apt-get source` with a private APT configuration in the
# cache: its deb-src lines are made at run time from the deb entries the machine
# has configured, so nothing under /etc changes and no host is named here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

kRecipe=6
jobs=$(nproc)
print_only=no
while [ $# -gt 0 ]; do
  case "$1" in
    --print-prefix) print_only=yes ;;
    --jobs) jobs=$2; shift ;;
    --jobs=*) jobs=${1#--jobs=} ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "build-windows-deps: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "build-windows-deps: $*" >&2; }
die() { say "$*"; exit 1; }

# The source packages, each with the Linux library package built from it.
sources=(sqlite3 taglib ffmpeg libogg libvorbis nlohmann-json3)
declare -A version_of=([sqlite3]=libsqlite3-dev [taglib]=libtag1-dev [ffmpeg]=libavcodec-dev
  [libogg]=libogg-dev [libvorbis]=libvorbis-dev [nlohmann-json3]=nlohmann-json3-dev)

# FFmpeg as songlib uses it: decoding of the formats songlib reads from local files
# (MP3, WMA, WAV, FLAC, Ogg Vorbis, Opus and Speex, AAC and ALAC in MP4, AIFF,
# WavPack, Monkey's Audio, Musepack, TTA), and resampling. Nothing is found on the build machine by itself (autodetect off).
# Its C code does float arithmetic in SSE2 registers, as the CMake builds do (the
# toolchain file): decoded samples then agree with the 64-bit Linux build.
ffmpeg_options=(
  --target-os=mingw32 --arch=x86 --cross-prefix=i686-w64-mingw32-
  --cc=i686-w64-mingw32-gcc-posix --cxx=i686-w64-mingw32-g++-posix
  --pkg-config=pkg-config --pkg-config-flags=--static
  --enable-static --disable-shared
  --disable-programs --disable-doc --disable-network --disable-autodetect
  --disable-everything --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc
  --enable-w32threads --disable-debug
  --extra-cflags=-msse2 --extra-cflags=-mfpmath=sse
  --enable-protocol=file --enable-swresample
  --enable-demuxer=mp3,flac,ogg,mov,wav,w64,asf,aiff,wv,ape,mpc,mpc8,tta
  --enable-parser=mpegaudio,flac,vorbis,opus,aac
  --enable-decoder=mp3float,mp3,mp2float,mp2,flac,vorbis,opus,speex,aac,alac
  --enable-decoder=wavpack,ape,mpc7,mpc8,tta,adpcm_ima_qt
  --enable-decoder=pcm_u8,pcm_s8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be
  --enable-decoder=pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw
  --enable-decoder=wmav1,wmav2,wmapro,wmalossless
)
# SQLite with what the catalog uses (JSON is built in), safe for threads.
sqlite_flags=(-O2 -msse2 -mfpmath=sse -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0)

cross_packages=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  mingw-w64-i686-dev nasm pkgconf tcl dpkg-dev cmake ninja-build make googletest xz-utils)

install_missing() {
  local missing
  mapfile -t missing < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
    awk '/ install ok installed$/ { print $1 }' | sort | comm -13 - <(printf '%s\n' "$@" | sort))
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  local as_root=()
  [ "$(id -u)" = 0 ] || as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 \
    install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The key: every source version, the compilers and the recipe. The source
# versions are those of the Linux libraries installed here, so both builds of a
# program analyse with the same code.
key_text() {
  dpkg-query -W -f='${source:Package}=${source:Version}\n' "${version_of[@]}" googletest | sort
  dpkg-query -W -f='${Package}=${Version}\n' mingw-w64-i686-dev gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix
  echo "recipe=$kRecipe"
}

[ $print_only = yes ] || install_missing "${cross_packages[@]}" "${version_of[@]}"
cache=$(bash "$root/scripts/cache-dir.sh")
keys=$(key_text) || die "the packages above are missing: run scripts/setup.sh, then run again"
prefix=$cache/windeps-$(sha256sum <<<"$keys" | cut -c1-12)

# The .pc files name their folders relative to themselves (${pcfiledir}), so that
# the prefix works wherever it is copied or moved to (a cache copied to another
# folder); a prefix made with absolute paths is mended in place.
relocatable_pc_files() {
  local pc
  for pc in "$1"/lib/pkgconfig/*.pc "$1"/share/pkgconfig/*.pc; do
    [ -f "$pc" ] && grep -q '/windeps-[0-9a-f]\{12\}' "$pc" || continue
    sed 's|/[^ ="]*/windeps-[0-9a-f]\{12\}|${pcfiledir}/../..|g' "$pc" >"$pc.new.$$" && mv "$pc.new.$$" "$pc"
  done
}

if [ $print_only = no ] && [ -f "$prefix/KEY" ]; then relocatable_pc_files "$prefix"; fi
if [ $print_only = yes ] || [ -f "$prefix/KEY" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/KEY" ]; then  # made by a run we waited for
  relocatable_pc_files "$prefix"
  echo "$prefix"
  exit 0
fi

start=$SECONDS
work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$work/logs" "$prefix"
trap 'rm -rf "$work"; [ -f "$prefix/KEY" ] || rm -rf "$prefix"' EXIT
logs=$work/logs

# Runs "$@" with its output in $logs/$1.log; on failure shows the end of the log.
step() {
  local name=$1 began=$SECONDS; shift
  if ! "$@" >"$logs/$name.log" 2>&1; then
    say "$name failed; the end of its log:"
    tail -n 30 "$logs/$name.log" >&2
    return 1
  fi
  say "$name: $((SECONDS - began)) s"
}

# --- Sources -------------------------------------------------------------------
fetch_sources() (
  apt=$work/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg opts=""
  [ -f $keyring ] && opts="[signed-by=$keyring] "
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
      'Target-Of: deb' 'Identifier: Packages' 'Origin: Debian' | sort -u |
    while read -r uri suite component; do
      echo "deb-src $opts$uri $suite $component"
    done >"$apt/sources.list"
  [ -s "$apt/sources.list" ] || { echo "no Debian deb entries configured"; return 1; }
  cat >"$apt/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/parts";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "root";
EOF
  export APT_CONFIG=$apt/apt.conf
  apt-get update
  cd "$work/src"
  local s v
  for s in "${sources[@]}"; do
    v=$(sed -n "s/^$s=//p" <<<"$keys")
    # A source whose Debian tarball the archive lacks still has its upstream
    # tarball, which builds as it is.
    apt-get source "$s=$v" || unpack_upstream "$s" "$v" || {
      echo "Debian's archive has no source of $s $v, the version installed here:" \
        "upgrade it (apt-get upgrade) and run again"
      return 1
    }
  done
)

unpack_upstream() {
  local upstream=${2#*:}
  upstream=${upstream%-*}
  local tarball
  tarball=$(ls "${1}_$upstream".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1)
  [ -n "$tarball" ] || return 1
  echo "unpacking the upstream tarball $tarball alone"
  mkdir -p "$1-$upstream"
  tar -xf "$tarball" -C "$1-$upstream" --strip-components=1
}

srcdir() { ls -d "$work/src/$1"-*/ | head -n 1; }

# --- The libraries ---------------------------------------------------------------
toolchain=$root/cmake/toolchain-i686-w64-mingw32.cmake
cmake_build() {  # name source-dir cmake-options...
  local name=$1 dir=$2; shift 2
  cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWIN_DEPS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
    cmake --build "$work/build-$name" -j "$jobs" && cmake --install "$work/build-$name"
}

build_googletest() {
  cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_sqlite() {
  local dir out=$work/build-sqlite
  dir=$(srcdir sqlite3)
  mkdir -p "$out"
  # The source package has no amalgamation: make sqlite3.c natively (tclsh), then
  # compile that one file for Windows.
  (cd "$out" && "$dir/configure" --disable-shared && make sqlite3.c) &&
    i686-w64-mingw32-gcc-posix "${sqlite_flags[@]}" -c "$out/sqlite3.c" -o "$out/sqlite3.o" &&
    i686-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$out/sqlite3.o" &&
    install -m 644 "$out/sqlite3.h" "$out/sqlite3ext.h" "$prefix/include/" &&
    cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine (static, i686 Windows)
Version: $(cat "$dir/VERSION")
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_taglib() {
  local dir
  dir=$(srcdir taglib)
  # Debian's patch includes <utf8/checked.h> from the system's utfcpp; give it the
  # copy the source carries.
  mkdir -p "$work/utf8-include"
  ln -sfn "$dir/3rdparty/utf8-cpp" "$work/utf8-include/utf8"
  # (CXXFLAGS adds to the toolchain's flags; CMAKE_CXX_FLAGS would replace them.)
  CXXFLAGS="-I$work/utf8-include" cmake_build taglib "$dir" -DBUILD_BINDINGS=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DWITH_ZLIB=OFF &&
    # Static TagLib must be compiled against with TAGLIB_STATIC (no dllimport).
    sed -i 's/^Cflags:.*/& -DTAGLIB_STATIC/' "$prefix/lib/pkgconfig/taglib.pc"
}

build_json() {
  cmake_build json "$(srcdir nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# libvorbis (with libvorbisfile) needs libogg installed first; both as static
# libraries, found by CMake in the prefix.
build_vorbis() {
  cmake_build ogg "$(srcdir libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF &&
    cmake_build vorbis "$(srcdir libvorbis)" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_TESTING=OFF
}

build_ffmpeg() {
  local dir out=$work/build-ffmpeg
  dir=$(srcdir ffmpeg)
  mkdir -p "$out"
  (cd "$out" && "$dir/configure" --prefix="$prefix" "${ffmpeg_options[@]}" && echo "configured after $((SECONDS - began)) s" &&
    make -j "$jobs" && make install)
}

# A static-only prefix: fold each .pc file's private libraries into its public ones,
# so that a plain (not --static) pkg-config call gives a complete link line.
fold_private_libs() {
  local pc
  for pc in "$prefix"/lib/pkgconfig/*.pc; do
    awk '
      /^Libs.private:/ { priv = priv " " substr($0, 15); next }
      /^Requires.private:/ { rpriv = rpriv " " substr($0, 19); next }
      { lines[n++] = $0 }
      END {
        for (i = 0; i < n; i++) {
          line = lines[i]
          if (line ~ /^Libs:/) line = line priv
          if (line ~ /^Requires:/) {
            hadreq = 1
            if (rpriv ~ /[^ ]/) line = line (line ~ /: *$/ ? "" : ",") rpriv
          }
          print line
        }
        if (!hadreq && rpriv ~ /[^ ]/) print "Requires:" rpriv
      }' "$pc" >"$pc.new" && mv "$pc.new" "$pc"
  done
}

# Every library exists and the programs that link them import no DLL beyond the
# system's own.
check_prefix() {
  local lib
  for lib in libsqlite3 libtag libavformat libavcodec libswresample libavutil libogg libvorbis libvorbisfile \
    libgtest libgmock; do
    [ -f "$prefix/lib/$lib.a" ] || { echo "missing $prefix/lib/$lib.a"; return 1; }
  done
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --exists sqlite3 taglib \
    libavformat libavcodec libswresample libavutil vorbisfile &&
    [ -f "$prefix/include/nlohmann/json.hpp" ]
}

# --- Run ---------------------------------------------------------------------------
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
say "building the Windows libraries into $prefix (logs: $logs)"
step googletest build_googletest &
gtest_pid=$!
step sources fetch_sources || die "cannot fetch the Debian sources (see above)"
pids=()
for lib in ffmpeg sqlite taglib vorbis json; do
  step "$lib" "build_$lib" &
  pids+=($!)
done
failed=no
for pid in "$gtest_pid" "${pids[@]}"; do wait "$pid" || failed=yes; done
[ $failed = no ] || die "a library did not build (see above)"
fold_private_libs
relocatable_pc_files "$prefix"
step check check_prefix || die "the libraries are incomplete"
cp -r "$logs" "$prefix/logs"
echo "$keys" >"$prefix/KEY"
say "done in $((SECONDS - start)) s"
echo "$prefix"
