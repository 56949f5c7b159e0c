#!/usr/bin/env bash
# Makes the Windows release: sentrel-<version>-win32.zip, with sentrel.exe,
# Vorblend.exe, songlib.exe and songlib-watch.exe (32-bit, static, each standing
# alone), a commented sentrel.cfg, README-Windows.txt, LICENSE.txt and
# THIRD-PARTY-NOTICES.txt in one folder "sentrel" with Windows line ends; and
# beside it the installer sentrel-<version>-setup.exe of the same files
# (packaging/windows/sentrel.nsi).
#
#   scripts/package-windows.sh [--build-dir DIR] [--programs DIR] [--output DIR]
#
# Builds the programs for release in --build-dir (default build-win32-release),
# with the Windows libraries of scripts/build-windows-deps.sh; or, with
# --programs, packs the programs already built in that folder. The zip goes into
# --output (default: the build folder). The installer's path and then the zip's are
# the last two lines on standard output. The programs must import only Windows'
# own DLLs, or nothing is made.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build-win32-release
programs_dir=
output=
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift ;;
    --programs) programs_dir=$2; shift ;;
    --output) output=$2; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "package-windows: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
output=${output:-${programs_dir:-$build}}
say() { echo "package-windows: $*" >&2; }
die() { say "$*"; exit 1; }

programs=(sentrel.exe Vorblend.exe songlib.exe songlib-watch.exe)
# The DLLs every Windows has; a program that needs any other would not start on a
# machine without it.
system_dlls='^(kernel32|user32|gdi32|shell32|comctl32|comdlg32|advapi32|ole32|oleaut32|msvcrt|ws2_32|wsock32|winmm|bcrypt|shlwapi|version)\.dll$'

version=$(sed -n 's/^project(sentrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no version in CMakeLists.txt"

if ! command -v zip >/dev/null || ! command -v unzip >/dev/null || ! command -v makensis >/dev/null; then
  as_root=()
  [ "$(id -u)" = 0 ] || as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends zip unzip nsis >&2
fi
# The time of the last commit stands for the build's time wherever one is
# written (the start-up line, the programs' headers, the files' dates), so that
# the same sources make the same zip, byte for byte.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    die "no commit to date the release by: set SOURCE_DATE_EPOCH (seconds since 1970)"
fi
export SOURCE_DATE_EPOCH
if [ -z "$programs_dir" ]; then
  prefix=$(bash scripts/build-windows-deps.sh)
  say "building the programs for release in $build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DWIN_DEPS_PREFIX="$prefix" -DBUILD_TESTING=OFF >/dev/null
  ninja -C "$build" sentrel Vorblend songlib songlib-watch >&2
  programs_dir=$build/bin
fi

mkdir -p "$output"
output=$(cd "$output" && pwd)
staging=$output/zip-staging
stage=$staging/sentrel
rm -rf "$staging"
mkdir -p "$stage"
for program in "${programs[@]}"; do
  [ -f "$programs_dir/$program" ] || die "$programs_dir/$program was not built"
  dlls=$(i686-w64-mingw32-objdump -p "$programs_dir/$program" | sed -n 's/^\s*DLL Name: //p')
  foreign=$(tr 'A-Z' 'a-z' <<<"$dlls" | grep -Ev "$system_dlls" || true)
  [ -z "$foreign" ] || die "$program needs DLLs that Windows does not have: $(echo $foreign)"
  i686-w64-mingw32-strip -o "$stage/$program" "$programs_dir/$program"
done
# Text files with CR LF line ends, as Windows' editors expect them.
for text in sentrel.cfg README-Windows.txt; do
  sed 's/\r*$/\r/' "packaging/windows/$text" >"$stage/$text"
done
sed 's/\r*$/\r/' LICENSE >"$stage/LICENSE.txt"
bash packaging/windows/third-party-notices.sh | sed 's/\r*$/\r/' >"$stage/THIRD-PARTY-NOTICES.txt"

# Nothing of this machine in the zip: every file dated by the commit, the same
# modes whatever the umask, the names in one order whatever the file system.
find "$staging" -type d -exec chmod 755 {} +
find "$staging" -type f -exec chmod 644 {} +
find "$staging" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
zip_path=$output/sentrel-$version-win32.zip
rm -f "$zip_path"
(cd "$staging" && find sentrel | LC_ALL=C sort | TZ=UTC zip -q -X "$zip_path" -@)
unzip -tq "$zip_path" >&2 || die "$zip_path does not read back"
say "made $zip_path"

# The installer of the same files, with the programs' icon.
setup_path=$output/sentrel-$version-setup.exe
rm -f "$setup_path"
perl shell/win32/draw_icon.pl "$staging/sentrel.ico"
touch -d "@$SOURCE_DATE_EPOCH" "$staging/sentrel.ico"
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DSTAGE_ICON="$staging/sentrel.ico" \
  -DOUTFILE="$setup_path" packaging/windows/sentrel.nsi >&2 || die "makensis could not make $setup_path"
rm -rf "$staging"
say "made $setup_path"
echo "$setup_path"
echo "$zip_path"
