#!/usr/bin/env bash
# Seconds per message through mlink and modemsim (time scale 1), printed as
# Google Benchmark JSON for scripts/bench:
#   BM_mlink_message  against  BM_mlink_message_baseline: the transceiver with
#     its prescribed waits (--instant) against the lower bound they set;
#   BM_mlink_vs_smsd  against  BM_mlink_vs_smsd_baseline: the same against
#     smstools' smsd sending the same messages through its own simulator;
#   BM_mlink_fast_vs_smsd  against  BM_mlink_fast_vs_smsd_baseline: with answer
#     pacing ("fast_pacing=enable"), against smsd, both on --instant simulators;
#   BM_mlink_fast_vs_smsd_delays  against  ..._baseline: the same with the
#     simulator's own answer delays (80 ms to the prompt, 1.2 s to +CMGS).
#   bench/mlink_throughput.sh [BUILD_DIR] [MESSAGES]   (default build, 10)
#
# The lower bound. Per recipient the transceiver waits, whatever the modem's
# speed: 1 s after writing AT+CMGS, 1 s after the "> " prompt starts to
# arrive, 1 s after writing the text and Ctrl-Z, 1 s after the +CMGS answer
# starts to arrive, and 1 s in the read of the line that follows every
# recipient: 5 s, so at most 12 messages a minute. With answer pacing each of
# these ends once the answer it waits for has come.
# The rate is taken from the simulator's own submission times, first to last,
# so start-up and initialisation of either program do not count.
set -euo pipefail
repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
[ -d "$repo/scripts" ] || repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:-$repo/build}" && pwd)
  exec "$repo/scripts/sandbox" "$0" --inside "$build" "${2:-10}"
fi
build=$2
count=$3
root=$(mktemp -d)
[ -n "${ZEPT_BENCH_KEEP:-}" ] || trap 'rm -rf "$root"' EXIT
echo "bench: unit root $root" >&2
ZEPT_BIN_DIR="$build/bin" "$repo/scripts/mkroot" "$root" >/dev/null
python3 - "$root" "$build" "$count" <<'PY'
import ctypes, datetime, json, os, socket, struct, subprocess, sys, time

root, build, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ, ZEPT_ROOT=root, ZEPT_TIME_SCALE="1", LC_ALL="C")
libc = ctypes.CDLL(None, use_errno=True)
libc.shmat.restype = ctypes.c_void_p
IPC_CREAT = 0o1000
say = lambda text: print(text, file=sys.stderr, flush=True)

def segment(key, size, mode):
    ident = libc.shmget(key, size, IPC_CREAT | mode)
    address = libc.shmat(ident, None, 0)
    ctypes.memset(address, 0, size)
    return address

def control(path, line):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.sendall((line + "\n").encode())
    reply = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        reply += chunk
        lines = reply.decode(errors="replace").splitlines()
        if reply.endswith(b"\n") and lines and (lines[-1].startswith("OK") or lines[-1].startswith("ERROR")):
            break
    s.close()
    return reply.decode(errors="replace")

def submitted_times(path):
    times = []
    for line in control(path, "submitted").splitlines():
        if line.startswith("message "):
            stamp = [w for w in line.split() if w.startswith("time=")][0][5:]
            times.append(datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ").timestamp())
    return times

def simulator(link, ctl, log, options):
    process = subprocess.Popen([build + "/bin/modemsim"] + options + ["--link", root + link, "--control",
                                root + ctl, "--log", root + log], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(root + ctl) and os.path.exists(root + link):
            break
        time.sleep(0.05)
    return process

def wait_submitted(ctl, n, limit):
    end = time.time() + limit
    while time.time() < end:
        times = submitted_times(root + ctl)
        if len(times) >= n:
            return times
        time.sleep(0.5)
    raise SystemExit("bench: only %d of %d messages submitted" % (len(submitted_times(root + ctl)), n))

numbers = ["49170%07d" % (1000 + i) for i in range(count)]
text = "Benchmark message"
per_message = lambda times: (times[count - 1] - times[0]) / (count - 1)

# mlink, with this script standing in for msgcore
segment(12, 18, 0o777)
usable = segment(99, 1, 0o666)
ctypes.memmove(usable, b"0", 1)
with open(root + "/var/run/mlink_pid_file", "wb") as f:
    f.write(b"\0" * 152)
inbox = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
inbox.bind(root + "/var/run/UNIXSOCKET")
settings_file = root + "/var/config/mdm0_initstrings"
factory_settings = open(settings_file).read()
runs = 0

def simulated(instant):
    global runs
    runs += 1
    tag = str(runs)
    options = ["--instant"] if instant else []
    link, ctl = "/dev/ttyS%s" % tag, "/var/run/modemsim%s.ctl" % tag
    return simulator(link, ctl, "/var/log/modemsim%s.log" % tag, options), link, ctl

def mlink_run(fast, instant):
    sim, link, ctl = simulated(instant)
    with open(settings_file, "w") as f:
        f.write(factory_settings.replace("fast_pacing=disable", "fast_pacing=" + ("enable" if fast else "disable")))
    inbox.setblocking(False)
    try:
        while True:
            inbox.recv(512)  # what the last run's transceiver still said
    except BlockingIOError:
        pass
    process = subprocess.Popen([root + "/bin/mlink", link], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(root + "/var/log/mlink%d.err" % runs, "w"))
    say("bench: mlink initialising the modem (time scale 1)")
    inbox.settimeout(300)
    while inbox.recv(512) != b"P_JB":
        pass
    name = "/var/tmp/fileBench%d-0-2" % runs
    with open(root + name, "wb") as f:
        f.write(struct.pack(">iii", count, 0, len(text)) + text.encode())
        for n in numbers:
            f.write(n.encode().ljust(50, b"\0"))
    socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(name.encode().ljust(100, b"\0"), ("127.0.0.1", 40403))
    say("bench: mlink sending %d messages (%s pacing, %s)" % (count, "answer" if fast else "prescribed",
                                                               "instant" if instant else "delays"))
    seconds = per_message(wait_submitted(ctl, count, 60 + 15 * count))
    process.terminate()
    process.wait()
    sim.terminate()
    sim.wait()
    say("bench: mlink %.2f s per message" % seconds)
    return seconds

def smsd_run(instant):
    sim, link, ctl = simulated(instant)
    spool = root + "/var/spool/sms%d" % runs
    for d in ("outgoing", "checked", "failed", "sent", "incoming"):
        os.makedirs(spool + "/" + d, exist_ok=True)
    conf = root + "/etc/smsd%d.conf" % runs
    with open(conf, "w") as f:
        f.write("devices = GSM1\n")
        for d in ("outgoing", "checked", "failed", "sent", "incoming"):
            f.write("%s = %s/%s\n" % (d, spool, d))
        f.write("logfile = %s/var/log/smsd%d.log\nloglevel = 7\ndelaytime = 1\ndelaytime_mainprocess = 1\n"
                "infofile = %s/var/run/smsd.working\npidfile = %s/var/run/smsd.pid\n\n" % (root, runs, root, root))
        f.write("[GSM1]\ndevice = %s%s\nincoming = no\nbaudrate = 115200\nrtscts = yes\n"
                "report = no\ncheck_network = 0\n" % (root, link))
    # smsd gives up on a SIM that is still being read
    end = time.time() + 30
    while "sim=ready" not in control(root + ctl, "status") and time.time() < end:
        time.sleep(0.1)
    smsd = subprocess.Popen(["/usr/sbin/smsd", "-t", "-c", conf, "-u", "root"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    say("bench: smsd sending the same (%s)" % ("instant" if instant else "delays"))
    time.sleep(3)
    for i, n in enumerate(numbers):
        with open("%s/outgoing/bench%03d" % (spool, i), "w") as f:
            f.write("To: %s\n\n%s\n" % (n, text))
    seconds = per_message(wait_submitted(ctl, count, 60 + 15 * count))
    smsd.terminate()
    smsd.wait()
    sim.terminate()
    sim.wait()
    say("bench: smsd %.2f s per message" % seconds)
    return seconds

prescribed = mlink_run(False, True)
fast = mlink_run(True, True)
fast_delays = mlink_run(True, False)
smsd = smsd_run(True)
smsd_delays = smsd_run(False)

bound = 5.0
say("bench: s per message: mlink %.2f (bound %.1f), answer-paced %.2f, with delays %.2f; smsd %.2f, with delays %.2f"
    % (prescribed, bound, fast, fast_delays, smsd, smsd_delays))
rows = [("BM_mlink_message", prescribed), ("BM_mlink_message_baseline", bound),
        ("BM_mlink_vs_smsd", prescribed), ("BM_mlink_vs_smsd_baseline", smsd),
        ("BM_mlink_fast_vs_smsd", fast), ("BM_mlink_fast_vs_smsd_baseline", smsd),
        ("BM_mlink_fast_vs_smsd_delays", fast_delays), ("BM_mlink_fast_vs_smsd_delays_baseline", smsd_delays)]
print(json.dumps({"benchmarks": [{"name": n, "real_time": t * 1e3, "time_unit": "ms"} for n, t in rows]}))
PY
