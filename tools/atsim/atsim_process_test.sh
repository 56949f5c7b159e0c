#!/bin/bash
# Runs atsim as a program and drives it through its player pages, its control
# page and its standard input, as the demo and the end-to-end tests do.
# Usage: atsim_process_test.sh <path of atsim>
set -u
atsim=$1
command -v curl >/dev/null || { echo "SKIP: curl is not installed"; exit 77; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check <what> <expected text> <actual text>: the actual text must contain the expected
  if [[ "$3" == *"$2"* ]]; then echo "ok   $1"; else echo "FAIL $1: expected to find [$2] in [$3]"; failures=$((failures + 1)); fi
}

mkdir -p "$work/base/127.0.0.2" "$work/music/Rock"
printf 'please wait.wav\r\n' >"$work/base/127.0.0.2/!Generate Playlist Based on Song.m3u"
printf 'RIFF....WAVE' >"$work/base/127.0.0.2/please wait.wav"
printf 'ID3 song data' >"$work/music/Rock/Song.mp3"
printf '#EXTM3U\r\n\\\\PC\\music\\Rock\\Song.mp3\r\n' >"$work/music/Auto Generated Playlist.m3u"

"$atsim" --help | grep -q -- '--control-port' || { echo "FAIL --help"; exit 1; }
"$atsim" --port 99999 2>/dev/null; check "bad port refused" 2 "$?"

"$atsim" --address 127.0.0.1 --port 0 --password pw --control-port 0 --name Kitchen \
  --share '\\PC\ATCommand='"$work/base" --share '\\PC\music='"$work/music" \
  --ready-file "$work/ready" </dev/null 2>"$work/stderr" &
pid=$!
for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.05; done
api=$(sed -n 's/^api=//p' "$work/ready")
control=$(sed -n 's/^control=//p' "$work/ready")
[ -n "$api" ] && [ -n "$control" ] || { echo "FAIL atsim did not start"; cat "$work/stderr"; exit 1; }
player="http://127.0.0.1:$api"
controls="http://127.0.0.1:$control/control"

check "401 without password" "401 Unauthorized" "$(curl -s -i "$player/apicmd.asp?cmd=play")"
check "401 with a wrong password" "401 Unauthorized" "$(curl -s -i -u :nope "$player/apigetstatus.asp")"
check "status block" $'[Status]\r\nState=Stopped\r\n' "$(curl -s -u :pw "$player/apigetstatus.asp")"
check "text/plain" "Content-Type: text/plain" "$(curl -s -i -u :pw "$player/apigetstatus.asp")"

trigger='%5C%5CPC%5CATCommand%5C127.0.0.2%5C%21Generate+Playlist+Based+on+Song.m3u'
check "control play" "Error 0 - Success" "$(curl -s "$controls/play?path=$trigger")"
status=$(curl -s -u :pw "$player/apigetstatus.asp")
check "placeholder playing" $'SourceID=\\\\PC\\ATCommand\\127.0.0.2\\please wait.wav\r\n' "$status"
check "playing" "State=Playing" "$status"

check "stop" "Error 0 - Success" "$(curl -s -u :pw "$player/apicmd.asp?cmd=stop")"
check "clear" "Error 0 - Success" "$(curl -s -u :pw "$player/apicmd.asp?cmd=clear")"
check "unknown command" "Error 1 - Unknown command" "$(curl -s -u :pw "$player/apicmd.asp?cmd=dance")"
curl -s -u :pw "$player/apimsg.asp?line1=Choose+a+song+to+generate+an+&line2=instant%2Dmix+playlist+from%2E&timeout=3" >/dev/null
check "display" $'Line1=Choose a song to generate an \nLine2=instant-mix playlist from.\nTimeout=3\nShown=1' \
  "$(curl -s "$controls/display")"
check "queue list" "Error 0 - Success" \
  "$(curl -s -u :pw "$player/apiqfile.asp?type=list&file=Auto+Generated+Playlist%2Em3u")"
check "queue" '* \\PC\music\Rock\Song.mp3' "$(curl -s "$controls/queue")"
curl -s -u :pw "$player/apicmd.asp?cmd=play" >/dev/null
state=$(curl -s "$controls/state")
check "song playing" 'SourceID=\\PC\music\Rock\Song.mp3' "$state"
check "song streamed" "BytesRead=13" "$state"

requests=$(curl -s "$controls/requests")
check "requests recorded" $'GET /apicmd.asp?cmd=stop HTTP/1.1\r\nHost: 127.0.0.1:'"$api" "$requests"
check "authorization recorded" "Authorization: Basic OnB3"$'\r\n' "$requests"
check "stderr log" "GET /apicmd.asp?cmd=clear -> 200 Error 0 - Success" "$(cat "$work/stderr")"

kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL still running after SIGTERM"; failures=$((failures + 1)); fi
wait "$pid"; check "exit code after SIGTERM" 0 "$?"
pid=

# Standard input: commands answered on standard output, "quit" ends the program.
output=$(printf 'play \\\\PC\\music\\Rock\\Song.mp3\nstate\nquit\n' |
  timeout 10 "$atsim" --address 127.0.0.1 --port 0 --share '\\PC\music='"$work/music" 2>/dev/null)
check "stdin exit" 0 "$?"
check "stdin play and state" 'SourceID=\\PC\music\Rock\Song.mp3' "$output"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
