#!/usr/bin/env bash
# The Debian package: its content and control files, lintian without errors, the
# unit checked by systemd-analyze, and the road of one request over the packaged
# programs in a temporary root laid out as the package lays out the system:
# settings in etc/sentrel, state in var/lib/sentrel, the log in var/log/sentrel,
# simulated players on loopback port 80, and nothing written beside the programs.
#   tests/package/package_test.sh build/package/sentrel_<version>_<arch>.deb
set -u
bash "$(dirname "$0")/../../scripts/setup.sh" --package-checks
deb=$(realpath "$1")
WORK=$(mktemp -d)
root="$WORK/root"
BIN="$root/usr/bin"
source "$(dirname "$0")/../e2e/lib.sh"
FAILURES=0
trap 'e2e_cleanup; [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
check() {
  local what=$1; shift
  if "$@" >"$WORK/check.out" 2>&1; then echo "ok   $what"; else
    echo "FAIL $what"; sed 's/^/     /' "$WORK/check.out" | head -20; FAILURES=$((FAILURES + 1)); fi
}
has_line() { grep -qxF -- "$2" "$1"; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/files"
for f in /usr/bin/sentrel /usr/bin/Vorblend /usr/bin/songlib /usr/bin/atsim /etc/sentrel/sentrel.cfg \
         /lib/systemd/system/sentrel.service /usr/share/man/man1/sentrel.1.gz /usr/share/man/man1/songlib.1.gz \
         /usr/share/doc/sentrel/copyright /usr/share/doc/sentrel/changelog.gz /usr/share/doc/sentrel/README.md /usr/share/doc/sentrel/docs/settings.md; do
  check "the package holds $f" has_line "$WORK/files" "$f"
done
check "nothing outside /usr, /etc/sentrel and /lib/systemd/system" \
  bash -c "! grep -vE '^/(|usr/.*|etc/|etc/sentrel/.*|lib/|lib/systemd/|lib/systemd/system/.*)$' '$WORK/files'"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$WORK/conffiles"
check "the settings are a conffile" has_line "$WORK/conffiles" /etc/sentrel/sentrel.cfg
depends=$(dpkg-deb -f "$deb" Depends)
check "dependencies from the libraries (dpkg-shlibdeps) and adduser" \
  bash -c "grep -q 'libsqlite3-0' <<<'$depends' && grep -q 'libtag1v5' <<<'$depends' && grep -q 'adduser' <<<'$depends'"
check "the decoding libraries songlib loads when it analyses" \
  bash -c "grep -qE 'libavformat[0-9]+' <<<'$depends' && grep -qE 'libavcodec[0-9]+' <<<'$depends' &&
           grep -qE 'libswresample[0-9]+' <<<'$depends' && grep -qE 'libavutil[0-9]+' <<<'$depends'"
lintian "$deb" >"$WORK/lintian" 2>&1
check "lintian finds no errors" bash -c "! grep -E '^E: ' '$WORK/lintian'"
grep -E '^[EW]: ' "$WORK/lintian" | sed 's/^/     /'

mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
# systemd-analyze wants the unit's program where the unit says; the copy names
# the extracted one and is otherwise the unit as packaged.
sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$root/lib/systemd/system/sentrel.service" \
  >"$WORK/sentrel.service"
check "systemd-analyze verify accepts the unit" systemd-analyze verify --man=no "$WORK/sentrel.service"

# The road of one request, the watcher started as the unit starts it: with
# simulated players on port 80, when it can be bound.
P=127.0.12.2
road() {
  mkdir -p "$root/var/lib/sentrel" "$root/var/log/sentrel"
  before=$(cd "$root/usr/bin" && ls -A)
  export SONGLIB_DB="$root/var/lib/sentrel/songlib.db"
  e2e_make_music "$WORK/music"
  "$root/usr/bin/songlib" root add "$WORK/music" '\\PC\music' >/dev/null
  "$root/usr/bin/songlib" scan >"$WORK/scan.log" 2>&1
  "$root/usr/bin/songlib" analyse >"$WORK/analyse.log" 2>&1
  e2e_player_dir $P
  SENTREL_PROGRAM="$root/usr/bin/sentrel"
  SENTREL_CFG="$WORK/sentrel.cfg"
  SENTREL_LOG="$root/var/log/sentrel/sentrel.log"
  # The packaged sample with the test's base folder and quick checks added.
  cp "$root/etc/sentrel/sentrel.cfg" "$SENTREL_CFG.sample"
  e2e_settings AccessTimePollInterval=100 DelayBeforeSongCheck=1000 SongCheckInterval=500
  cat "$SENTREL_CFG.sample" "$SENTREL_CFG" >"$root/etc/sentrel/sentrel.cfg"
  SENTREL_ARGS=(--config="$root/etc/sentrel/sentrel.cfg" --state-dir="$root/var/lib/sentrel" --log-file="$SENTREL_LOG")
  e2e_start_player $P || { FAILURES=$((FAILURES + 1)); return; }
  e2e_start_watcher || { FAILURES=$((FAILURES + 1)); return; }
  e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
  check "the trigger starts a sequence" e2e_wait 5 e2e_requests_have $P 'GET /apimsg.asp?line1=Choose+a+song'
  e2e_control $P play '\\PC\music\Ambient\Drift.mp3' >/dev/null
  check "the mix is queued and played" e2e_wait 15 e2e_requests_have $P 'GET /apicmd.asp?cmd=play'
  check "the player plays the mix" \
    test "$(e2e_control $P queue | head -1)" = '* \\PC\music\Ambient\Drift.mp3'
  check "the job and result files are in the state folder" \
    test -f "$root/var/lib/sentrel/pl.txt" -a -f "$root/var/lib/sentrel/plresult.txt"
  check "the job names the result file there" grep -qF "$root/var/lib/sentrel/plresult.txt" "$root/var/lib/sentrel/pl.txt"
  check "the log is in the log folder" grep -qF 'Successfully created playlist' "$SENTREL_LOG"
  kill -TERM "$WATCHER"
  wait "$WATCHER"
  check "the watcher stops with exit code 0" test $? = 0
  check "nothing was written beside the programs" test "$(cd "$root/usr/bin" && ls -A)" = "$before"
  check "nothing below etc but the settings" test "$(cd "$root/etc" && find . -type f)" = ./sentrel/sentrel.cfg
}
if (e2e_require_port80 $P); then road; fi

[ "$FAILURES" = 0 ] && echo PASS && exit 0
echo "$FAILURES check(s) failed"; [ -f "${SENTREL_LOG:-}" ] && tail -20 "$SENTREL_LOG"
exit 1
