#!/usr/bin/env bash
# Checks that the same sources make the same Windows release, byte for byte:
# makes it a second time, from a copy of the sources in another folder, in
# another build folder and with another umask, and compares it with the release
# already made by scripts/package-windows.sh. Names the files that differ.
#   scripts/check-windows-release.sh [RELEASE_DIR]   (default: build-win32-release)
set -euo pipefail
cd "$(dirname "$0")/.."
release=$(cd "${1:-build-win32-release}" && pwd)
say() { echo "check-windows-release: $*" >&2; }

shopt -s nullglob
made=("$release"/sentrel-*-win32.zip "$release"/sentrel-*-setup.exe)
[ ${#made[@]} -gt 0 ] || { say "no release in $release (scripts/package-windows.sh makes it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The sources as they are now, committed or not, without the build folders.
mkdir "$work/sources"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$work/sources"
# The copy has no history: the date comes from this checkout's last commit.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
(umask 002 && SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH \
  bash "$work/sources/scripts/package-windows.sh" --build-dir "$work/build" >"$work/package.log" 2>&1) ||
  { cat "$work/package.log"; say "the second build failed"; exit 1; }

status=0
for file in "${made[@]}"; do
  again=$work/build/$(basename "$file")
  if [ ! -f "$again" ]; then
    say "the second build made no $(basename "$file")"
    status=1
  elif cmp -s "$file" "$again"; then
    say "$(basename "$file"): the same, byte for byte"
  else
    say "$(basename "$file") differs between two builds of the same sources"
    status=1
    if [[ $file == *.zip ]]; then
      mkdir -p "$work/first" "$work/second"
      unzip -q "$file" -d "$work/first"
      unzip -q "$again" -d "$work/second"
      diff -rq "$work/first" "$work/second" >&2 || true
      zipinfo -l "$file" >"$work/first.list"
      zipinfo -l "$again" >"$work/second.list"
      diff "$work/first.list" "$work/second.list" >&2 || true
    fi
  fi
done
exit $status
