#!/usr/bin/env bash
# The main job: builds what is missing and runs the watcher on a sample setup.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
run=demo-run
rm -rf "$run"
mkdir -p "$run/sentrel" "$run/ATCommand/127.0.0.2"
cp build/bin/sentrel "$run/sentrel/"
cat > "$run/sentrel/sentrel.cfg" <<CFG
BaseMonitorDir=$PWD/$run/ATCommand
PlaylistOutputFilename=$PWD/$run/ATCommand/Auto Generated Playlist.m3u
CFG
printf 'please wait.wav\r\n' > "$run/ATCommand/127.0.0.2/!Generate Playlist Based on Song.m3u"
"$run/sentrel/sentrel" &
pid=$!
sleep 2
kill -TERM $pid
wait $pid
echo "--- $run/sentrel/sentrel.log"
cat "$run/sentrel/sentrel.log"
