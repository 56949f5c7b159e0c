#!/usr/bin/env bash
# Boots a Debian system in a container and runs a script in it: the machine's
# own system seen through an overlay (every write goes to a temporary layer and
# is gone afterwards), booted by systemd under systemd-nspawn, with a network of
# its own (only loopback). Needs root. Run it in a mount namespace of its own,
# so that its mounts go with it:
#   unshare -m --propagation private bash booted_system.sh DIR SCRIPT [ARGS...]
# DIR: an empty folder for the overlay and the boot's output (DIR/boot.log);
# SCRIPT runs as root in the booted system, with the caller's paths; its exit
# code is this script's.
set -u
dir=$1
shift
mount -t tmpfs -o mode=0755 sentrel-system "$dir" || exit 1
mkdir -p "$dir/upper" "$dir/work" "$dir/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$dir/upper,workdir=$dir/work" "$dir/root" || exit 1

# The machine's own services stay down (the system boots to basic.target): only
# systemd, its journal, and what the script starts.
systemd-nspawn --quiet --directory="$dir/root" --register=no --keep-unit --link-journal=no \
  --private-network --boot -- systemd.unit=basic.target >"$dir/boot.log" 2>&1 </dev/null &
nspawn=$!

leader=
for _ in $(seq 100); do
  leader=$(pgrep -P "$nspawn" -x systemd | head -1)
  [ -n "$leader" ] && break
  sleep 0.1
done
inside() { nsenter --target "$leader" --all env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
status=1
if [ -z "$leader" ]; then
  echo "FAIL the system did not boot:"
  sed 's/^/     /' "$dir/boot.log" | tail -20
elif ! timeout 60 bash -c 'until [ -S "$0" ]; do sleep 0.1; done' "/proc/$leader/root/run/systemd/private" ||
     ! inside timeout 60 systemctl is-system-running --wait >/dev/null; then
  echo "FAIL the system did not finish its boot: $(inside systemctl is-system-running 2>&1)"
  inside systemctl --failed --no-pager 2>&1 | sed 's/^/     /'
else
  inside bash "$@"
  status=$?
fi

[ -n "$leader" ] && inside systemctl poweroff >/dev/null 2>&1
timeout 30 tail --pid="$nspawn" -f /dev/null || kill -KILL "$nspawn" 2>/dev/null
wait "$nspawn" 2>/dev/null
exit "$status"
