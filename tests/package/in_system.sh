#!/usr/bin/env bash
# The package in a booted Debian system (tests/package/booted_system.sh runs this
# in one), as an administrator meets it: installed, the service enabled and
# started as the preset says, the settings readable only by root and the
# service; the road of one request through the service under its own sandbox,
# with a simulated player on loopback port 80; a second watcher of the same
# players, started by hand, refused; installed again over itself, removed and
# purged.
#   in_system.sh DEB    (as root, in a system booted for the test)
# Exit code: the number of failed checks.
set -u
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
# The base folder is the default one, /srv/ATCommand, which the unit lets the
# service write.
WORK=/srv
BIN=/usr/bin
SENTREL_LOG=/var/log/sentrel/sentrel.log
source "$here/../e2e/lib.sh"
P=127.0.70.2
trap e2e_cleanup EXIT
log=$(mktemp -d)

# A system without the package (the machine's own has it installed, perhaps),
# where the maintainer scripts may start services: a machine made from a
# container image forbids that with a policy-rc.d, which a booted Debian has not.
dpkg -s sentrel >/dev/null 2>&1 && dpkg --purge sentrel >/dev/null 2>&1
rm -f /usr/sbin/policy-rc.d
bin_before=$(ls -A /usr/bin)
new_in_bin() { comm -13 <(printf '%s\n' "$bin_before") <(ls -A /usr/bin) | tr '\n' ' '; }
main_pid() { systemctl show --property=MainPID --value sentrel; }
running_anew() { local pid; pid=$(main_pid); [ "$pid" != 0 ] && [ "$pid" != "$1" ]; }

check "the package installs" dpkg -i "$deb"
check "the settings belong to root and the group sentrel, mode 0640" \
  test "$(stat -c '%U:%G %a' /etc/sentrel/sentrel.cfg)" = "root:sentrel 640"
check "the unit is enabled as the preset says: multi-user.target wants it" \
  test "$(readlink /etc/systemd/system/multi-user.target.wants/sentrel.service)" = /lib/systemd/system/sentrel.service
check "the service was started" e2e_wait 10 systemctl is-active --quiet sentrel
check "the library's watch is enabled with it" \
  test "$(readlink /etc/systemd/system/multi-user.target.wants/songlib-watch.service)" = /lib/systemd/system/songlib-watch.service
check "... and so is the path unit that starts it once there is a catalog" \
  test "$(readlink /etc/systemd/system/paths.target.wants/songlib-watch.path)" = /lib/systemd/system/songlib-watch.path
check "without a catalog the watch waits for one" \
  bash -c 'systemctl is-active --quiet songlib-watch.path && ! systemctl is-active --quiet songlib-watch.service'
check "without its base folder it runs and says what to do" \
  e2e_wait 10 e2e_logged 'Unable to list /srv/ATCommand: No such file or directory; set BaseMonitorDir'
check "the journal has it too" bash -c "journalctl -u sentrel --no-pager | grep -qF 'Unable to list /srv/ATCommand'"
systemd-analyze security --no-pager sentrel >"$log/security" 2>&1
echo "     $(grep 'Overall exposure level' "$log/security")"
check "systemd-analyze security: exposure 2.0 at most" systemd-analyze security --no-pager --threshold=20 sentrel

# The administrator's set-up: the base folder with a player's folder, the
# catalog made as the service's user, the settings edited, a restart.
e2e_make_music /srv/music
e2e_player_dir $P
chown -R sentrel:sentrel /srv/ATCommand
for step in "root add /srv/music \\\\PC\\music" "set watch.quiet 1" scan analyse; do
  # shellcheck disable=SC2086
  runuser -u sentrel -- songlib $step >>"$log/songlib" 2>&1 || { echo "FAIL songlib $step:"; cat "$log/songlib"; }
done
# The library's watch, started once root add made the catalog, in a sandbox as
# the watcher's, at idle priority; a song copied into the music folder is in the
# catalog a moment later.
watch_pid() { systemctl show --property=MainPID --value songlib-watch; }
check "the watch starts once songlib root add made the catalog, and keeps running" \
  e2e_wait 10 bash -c 'systemctl is-active --quiet songlib-watch && sleep 2 && systemctl is-active --quiet songlib-watch'
check "... its lines are in the journal" \
  e2e_wait 10 bash -c "journalctl -u songlib-watch --no-pager | grep -qF 'songlib watch:'"
wpid=$(watch_pid)
check "... it runs as sentrel with no capabilities, no new privileges and a system-call filter" \
  bash -c "[ \"\$(stat -c %U /proc/$wpid)\" = sentrel ] && grep -qzE 'NoNewPrivs:\s+1.*Seccomp:\s+2' /proc/$wpid/status &&
           grep -qE '^CapBnd:\s+0+$' /proc/$wpid/status"
check "... at idle priority, for the processor and the disk" \
  bash -c "chrt -p $wpid | grep -q SCHED_IDLE && [ \"\$(ionice -p $wpid)\" = idle ] || { chrt -p $wpid; ionice -p $wpid; exit 1; }"
check "systemd-analyze security of songlib-watch: exposure 2.0 at most" \
  systemd-analyze security --no-pager --threshold=20 songlib-watch
mkdir -p /srv/music/New
cp /srv/music/Ambient/Drift.mp3 "/srv/music/New/Copied In.mp3"
check "a song copied into the music folder is in the catalog without a command" \
  e2e_wait 30 bash -c "songlib list 'New/Copied In.mp3' | grep -q 'Copied In.mp3'"
printf 'DelayBeforeSongCheck=1000\nSongCheckInterval=500\n' >>/etc/sentrel/sentrel.cfg
e2e_start_player $P || FAILURES=$((FAILURES + 1))
before=$(main_pid)
systemctl restart sentrel
check "the service starts again" e2e_wait 10 running_anew "$before"
check "and watches the player's folder" e2e_wait 10 e2e_logged '[monitorFiles] Entering monitoring loop'
sleep 1.2

# The road of one request, the watcher and the generator in the unit's sandbox.
pid=$(main_pid)
check "the watcher runs in the unit's sandbox: no capabilities, no new privileges, a system-call filter" \
  grep -qzE 'NoNewPrivs:\s+1.*Seccomp:\s+2' /proc/$pid/status
check "... no capability even in its bounding set" grep -qE '^CapBnd:\s+0+$' /proc/$pid/status
check "... the system read-only" bash -c "grep -E '^[0-9]+ [0-9]+ [^ ]+ / / ro,' /proc/$pid/mountinfo"
e2e_control $P play "\\\\PC\\ATCommand\\$P\\$TRIGGER" >/dev/null
check "the trigger starts a sequence" e2e_wait 5 e2e_requests_have $P 'GET /apimsg.asp?line1=Choose+a+song'
e2e_control $P play '\\PC\music\Ambient\Drift.mp3' >/dev/null
check "the mix is queued and played" e2e_wait 15 e2e_requests_have $P 'GET /apicmd.asp?cmd=play'
check "the player plays the mix" test "$(e2e_control $P queue | head -1)" = '* \\PC\music\Ambient\Drift.mp3'
check "the generator ran in the sandbox and wrote the playlist as sentrel" \
  test "$(stat -c %U "/srv/ATCommand/Auto Generated Playlist.m3u")" = sentrel
check "the job and result files are in /var/lib/sentrel" test -f /var/lib/sentrel/pl.txt -a -f /var/lib/sentrel/plresult.txt
check "the log says so" e2e_logged 'Successfully created playlist'

# A watcher started by hand beside the service, as root and with no options:
# the program in /usr/bin takes the packaged places, finds them (or the players'
# folder) held, ends with 1 naming the service's process, and leaves the service
# and its log alone.
service_log=$(cat "$SENTREL_LOG")
(cd / && timeout 10 /usr/bin/sentrel </dev/null >"$log/second.out" 2>"$log/second.err")
code=$?
check "a second watcher of the same players, started by hand as root, ends with 1" \
  bash -c "[ $code = 1 ] || { echo exit code $code; cat '$log/second.err'; exit 1; }"
check "... says that another one runs" grep -qxF 'Another instance of sentrel is already running!' "$log/second.err"
check "... and names the service's process" bash -c \
  "grep -qE '^Process $pid \\(sentrel, user sentrel\\) (uses the state folder /var/lib/sentrel/|watches /srv/ATCommand);' \
   '$log/second.err' || { cat '$log/second.err'; exit 1; }"
check "... the service goes on" test "$(main_pid)" = "$pid"
check "... its log is left as it was" bash -c "[ \"\$(head -c ${#service_log} '$SENTREL_LOG')\" = \"\$1\" ]" _ "$service_log"
# One with a state folder of its own meets the lock of the players' folder.
other=$(mktemp -d)
(cd / && timeout 10 /usr/bin/sentrel --state-dir="$other" </dev/null >/dev/null 2>"$log/third.err")
code=$?
check "a watcher of the same players with a state folder of its own ends with 1, naming the service" bash -c \
  "[ $code = 1 ] && grep -qF 'Process $pid (sentrel, user sentrel) watches /srv/ATCommand;' '$log/third.err' ||
   { echo exit code $code; cat '$log/third.err'; exit 1; }"
check "... and its log says so" grep -qF '[lockBaseMonitorDir] ERROR: Another instance of sentrel is already running!' \
  "$other/sentrel.log"
check "nothing was written beside the programs" test "$(new_in_bin)" = "Vorblend atsim sentrel songlib "

# Installed again over itself: the edited settings and their mode stay, the
# service is restarted.
before=$(main_pid)
check "the package installs over itself" dpkg -i "$deb"
check "the edited settings stay" grep -qxF DelayBeforeSongCheck=1000 /etc/sentrel/sentrel.cfg
check "and so does their mode" test "$(stat -c '%U:%G %a' /etc/sentrel/sentrel.cfg)" = "root:sentrel 640"
check "the service was restarted" e2e_wait 10 running_anew "$before"

check "the package is removed" dpkg --remove sentrel
check "the service was stopped" bash -c '! systemctl is-active --quiet sentrel'
check "... and so was the library's watch" bash -c '! systemctl is-active --quiet songlib-watch.service songlib-watch.path'
check "the package is purged" dpkg --purge sentrel
check "no link to the unit is left in multi-user.target.wants" \
  bash -c '! test -e /etc/systemd/system/multi-user.target.wants/sentrel.service -o -L /etc/systemd/system/multi-user.target.wants/sentrel.service'
check "nor a mask of it" bash -c '! test -L /etc/systemd/system/sentrel.service'
check "nor of the library's watch" bash -c '! ls /etc/systemd/system/*.wants/songlib-watch.* /etc/systemd/system/songlib-watch.* 2>/dev/null | grep .'
check "the settings, the state and the log are gone" bash -c '! test -e /etc/sentrel -o -e /var/lib/sentrel -o -e /var/log/sentrel'
check "nothing is left in /usr/bin" test -z "$(new_in_bin)"
exit "$FAILURES"
