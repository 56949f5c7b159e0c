# The watcher's trigger latency as a player sees it: sentrel and atsim (the
# simulated player on ADDRESS:80) are started, then RUNS times the trigger is
# read (open, read, close) and the time until atsim's line of the first request
# (the stop) is taken; the sequence is then finished by playing a song once the
# watcher has looked at what plays, and the time from that song to the play of
# the mix is taken too. atsim's standard error is read through a pipe as it
# comes, each line stamped on arrival. Prints the median and max of each, in
# milliseconds: "MEDIAN MAX ROAD-MEDIAN ROAD-MAX".
#   python3 trigger_latency.py WORK BIN ADDRESS RUNS SONGS   (run by watch_load_bench.sh)
# WORK holds the watcher's program folder sentrel/ (sentrel, sentrel.cfg, the
# generator and the catalog), the base folder ATCommand/ADDRESS/ with the
# trigger, and the music/ of the catalog's songs Library/NNN/song_N.mp3.
import os, random, subprocess, sys, threading, time, urllib.parse, urllib.request

work, bin_dir, address, runs, songs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
trigger_name = "!Generate Playlist Based on Song.m3u"
base = os.path.join(work, "ATCommand")
player_dir = os.path.join(base, address)
trigger = os.path.join(player_dir, trigger_name)
log = os.path.join(work, "sentrel", "sentrel.log")
lines = []  # (time, line) of atsim's standard error
arrived = threading.Condition()


def follow(stream):
    for raw in stream:
        stamp = time.monotonic()
        with arrived:
            lines.append((stamp, raw.decode("utf-8", "replace")))
            arrived.notify_all()


def wait_line(text, after, limit=30):
    """The time of the first line holding text that came after the time after."""
    end = time.monotonic() + limit
    with arrived:
        while True:
            for stamp, line in lines:
                if stamp >= after and text in line:
                    return stamp
            left = end - time.monotonic()
            if left <= 0:
                requests = [l for _, l in lines if "apigetstatus" not in l]
                watcher = open(log).read() if os.path.exists(log) else ""
                raise SystemExit("atsim never logged %r; its requests:\n%s\nthe end of sentrel's log:\n%s"
                                 % (text, "".join(requests[-10:]), watcher[-3000:]))
            arrived.wait(left)


def control(command, path):
    query = urllib.parse.urlencode({"path": path})
    urllib.request.urlopen("http://%s:8080/control/%s?%s" % (address, command, query), timeout=5).read()


def logged(text):
    """How many lines of sentrel's log hold text."""
    with open(log, errors="replace") as f:
        return sum(text in line for line in f)


def median(values):
    ordered = sorted(values)
    return ordered[(len(ordered) - 1) // 2]


atsim = subprocess.Popen(
    [bin_dir + "/atsim", "--address", address, "--port", "80", "--control-port", "8080", "--name", address,
     "--share", "\\\\PC\\ATCommand=" + base, "--share", "\\\\PC\\music=" + os.path.join(work, "music")],
    stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
threading.Thread(target=follow, args=(atsim.stderr,), daemon=True).start()
wait_line("listening on %s:8080" % address, 0, 10)
if os.path.exists(log):
    os.remove(log)
sentrel = subprocess.Popen([os.path.join(work, "sentrel", "sentrel")], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    end = time.monotonic() + 20
    while "Entering monitoring loop" not in (open(log).read() if os.path.exists(log) else ""):
        if time.monotonic() > end:
            raise SystemExit("sentrel did not start; its log: " + log)
        time.sleep(0.05)
    time.sleep(1.2)  # an open within the second of the baseline is not seen
    rng = random.Random(7)
    latency, road = [], []
    for run in range(runs):
        baselines = logged("File playing before the choice")
        read = time.monotonic()
        with open(trigger, "rb") as f:
            f.read()
        latency.append(1000 * (wait_line("GET /apicmd.asp?cmd=stop", read) - read))
        # A song played before the watcher has looked at what plays is no choice.
        until = time.monotonic() + 30
        while logged("File playing before the choice") == baselines:
            if time.monotonic() > until:
                raise SystemExit("sentrel never looked at the player's song; its log: " + log)
            time.sleep(0.02)
        n = (run * 37 + 11) % songs
        chosen = time.monotonic()
        control("play", "\\\\PC\\music\\Library\\%03d\\song_%d.mp3" % (n // 20, n))
        road.append(1000 * (wait_line("GET /apicmd.asp?cmd=play", chosen) - chosen))
        time.sleep(1.2 + rng.random() * 0.5)
    print("%.2f %.2f %.0f %.0f" % (median(latency), max(latency), median(road), max(road)))
finally:
    sentrel.terminate()
    sentrel.wait()
    atsim.terminate()
    atsim.wait()
