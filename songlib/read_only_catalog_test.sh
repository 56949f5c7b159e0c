#!/usr/bin/env bash
# The read commands of songlib on a catalog that the user may not write (the
# service's catalog, read by anyone): they answer, write nothing, and the write
# commands say who may change the library. The generator mixes from it too, and
# says that the mix is not kept in the history.
#   read_only_catalog_test.sh SONGLIB VORBLEND
set -u
songlib="$1"
vorblend="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
mkdir -p "$dir/music/Rock" "$dir/lib"
sox -q -n -r 22050 -c 1 "$dir/song.wav" synth 1 sine 440
lame --quiet --ta "The Band" --tg Rock "$dir/song.wav" "$dir/music/Rock/Song.mp3"
"$songlib" --db "$dir/lib/songlib.db" root add "$dir/music" '\\PC\music' >/dev/null || exit 1
"$songlib" --db "$dir/lib/songlib.db" scan >/dev/null || exit 1
chmod 555 "$dir/lib"
chmod 444 "$dir/lib/songlib.db"
# As root the permissions do not hold: run as nobody.
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: needs setpriv to drop root"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
failures=0
check() {
  local what=$1; shift
  if "${as_user[@]}" "$songlib" --db "$dir/lib/songlib.db" "$@" >"$dir/out" 2>"$dir/err"; then
    echo "ok   $what"
  else
    echo "FAIL $what: $(cat "$dir/err")"; failures=$((failures + 1))
  fi
}
check "stats" stats
check "root list" root list
check "list" list
check "show" show --json Rock/Song.mp3
check "search" search rock
check "set" set
check "mix" mix Song.mp3
if "${as_user[@]}" "$songlib" --db "$dir/lib/songlib.db" scan >"$dir/out" 2>"$dir/err"; then
  echo "FAIL scan changed a catalog it may not write"; failures=$((failures + 1))
elif grep -q "only a user who may write $dir/lib/songlib.db" "$dir/err"; then
  echo "ok   scan says who may change the library"
else
  echo "FAIL scan: $(cat "$dir/err")"; failures=$((failures + 1))
fi
# The generator, as a user who may not write the catalog (its owner ran songlib
# as another user): the mix is made and played, only not recorded.
mkdir -m 777 "$dir/out.d"
printf 'song\r\nRock\\Song.mp3\r\n%s\r\n%s\r\n' "$dir/out.d/mix.m3u" "$dir/out.d/plresult.txt" >"$dir/pl.txt"
"${as_user[@]}" "$vorblend" --db="$dir/lib/songlib.db" "$dir/pl.txt" 2>"$dir/err"
if [ "$(cat "$dir/out.d/plresult.txt" 2>/dev/null)" = $'success\r' ] && grep -q 'Song.mp3' "$dir/out.d/mix.m3u" &&
   grep -q "^Vorblend: this mix is not kept in the history of recent mixes: this user may not write the catalog $dir/lib/songlib.db" "$dir/err"; then
  echo "ok   the generator mixes and says the mix is not kept"
else
  echo "FAIL the generator: $(cat "$dir/out.d/plresult.txt" 2>&1) $(cat "$dir/err")"; failures=$((failures + 1))
fi
[ "$(ls -A "$dir/lib")" = songlib.db ] || { echo "FAIL files made: $(ls -A "$dir/lib")"; failures=$((failures + 1)); }
# The same with a folder the user may write (where the catalog's journal can go):
# the catalog opens, and its history refuses the mix.
chmod 777 "$dir/lib"
rm -f "$dir/out.d/plresult.txt"
"${as_user[@]}" "$vorblend" --db="$dir/lib/songlib.db" "$dir/pl.txt" 2>"$dir/err"
if [ "$(cat "$dir/out.d/plresult.txt" 2>/dev/null)" = $'success\r' ] &&
   grep -q "^Vorblend: this mix is not kept in the history of recent mixes: this user may not write the catalog $dir/lib/songlib.db" "$dir/err"; then
  echo "ok   the generator mixes and says the mix is not kept, in a folder it may write"
else
  echo "FAIL the generator, in a folder it may write: $(cat "$dir/out.d/plresult.txt" 2>&1) $(cat "$dir/err")"
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] && echo PASS && exit 0
exit 1
