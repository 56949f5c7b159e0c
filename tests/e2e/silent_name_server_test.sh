#!/usr/bin/env bash
# Player folders named by host names whose name server never answers cost the
# watcher one call's time limit (5 s) together, not the resolver's own limits
# (10 s a lookup) nor one limit each, and another player's trigger is served
# within that limit, also one whose folder is named by a name that resolves. Runs as root in a
# mount namespace of its own, where /etc/resolv.conf names a silent name server.
set -u
if [ -z "${SENTREL_OWN_MOUNTS:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIP: needs root, for a resolv.conf of its own"; exit 77; }
  unshare --mount true 2>/dev/null || { echo "SKIP: no mount namespace can be made here"; exit 77; }
  exec env SENTREL_OWN_MOUNTS=1 unshare --mount bash "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
mount --make-rprivate /
DNS=127.0.20.53
P=127.0.20.3
NAMED=127.0.20.4
NAMED_AS=goodplayer
SLOW=slowplayer
OTHERS=(slow2 slow3 slow4 slow5 slow6 slow7 slow8 slow9 slow10 slow11 slow12)
LIMIT_MS=5000
e2e_require_port80 $P

"$BIN/silent_name_server" $DNS 53 "$WORK/dns-ready" 2>"$WORK/dns.log" &
PIDS+=($!)
e2e_wait 5 test -s "$WORK/dns-ready" || { echo "SKIP: the silent name server cannot listen: $(cat "$WORK/dns.log")"; exit 77; }
echo "nameserver $DNS" >"$WORK/resolv.conf"
mount --bind "$WORK/resolv.conf" /etc/resolv.conf
# A player known by name from the hosts file, which the name server is not asked about.
{ cat /etc/hosts; echo "$NAMED $NAMED_AS"; } >"$WORK/hosts"
mount --bind "$WORK/hosts" /etc/hosts
# Where names are not looked up through resolv.conf (a name service cache, say),
# a lookup does not wait for the silent server, and there is nothing to test.
timeout 2 getent hosts "$SLOW" >/dev/null 2>&1
[ $? = 124 ] || { echo "SKIP: host names are not looked up through /etc/resolv.conf here"; exit 77; }

mkdir -p "$WORK/music"
e2e_install
e2e_player_dir $SLOW
for name in "${OTHERS[@]}"; do e2e_player_dir "$name"; done
e2e_player_dir $P
e2e_player_dir $NAMED_AS
e2e_settings "${FAST_SETTINGS[@]}"
e2e_start_player $P || exit 1
e2e_start_player $NAMED || exit 1
e2e_start_watcher || exit 1

# The player named by its host name opens its trigger; the lookup waits. Then
# the eleven others open theirs.
cat "$WORK/ATCommand/$SLOW/$TRIGGER" >/dev/null
sleep 0.3
for name in "${OTHERS[@]}"; do cat "$WORK/ATCommand/$name/$TRIGGER" >/dev/null; done
check_served_within $P $LIMIT_MS
check_wait "the lookup's end is logged" 5 e2e_logged \
  "Unable to resolve '$SLOW', the name service did not answer within $LIMIT_MS ms"
check_wait "and the sequence for that player ends" 5 e2e_logged \
  "Sequence for $SLOW ended, the player did not answer within $LIMIT_MS ms"
# While the lookups of the silent names still wait, a player whose folder is
# named by a name that resolves opens its trigger: it is looked up and gets the
# busy answer.
cat "$WORK/ATCommand/$NAMED_AS/$TRIGGER" >/dev/null
check_wait "the player known by name gets the busy answer" 5 grep -qF 'GET /apimsg.asp?line1=Someone' \
  "$WORK/atsim-$NAMED.log"
check "and does not rest" bash -c "! grep -qF 'The trigger of $NAMED_AS is not served' '$WORK/sentrel/sentrel.log'"
done_testing
