#!/usr/bin/env bash
# Page runs of pagefill against a unit with msgcore and cfgd running, printed
# as Google Benchmark JSON for scripts/bench (times in nanoseconds a run):
#   BM_pagefill_book_last_page  against  ..._baseline: the address book page
#     at start 19,991 of 20,000 contacts against the same template without
#     its tag;
#   BM_pagefill_ten_get_tags  against  ..._baseline: a page with ten "get"
#     tags answered by cfgd against the same page without them;
#   BM_pagefill_plain_page  against  ..._baseline: a template without tags
#     against cat printing the same file (the fork+exec floor).
#   bench/pagefill_pages.sh [BUILD_DIR] [RUNS]   (default build, 200)
set -euo pipefail
repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
[ -d "$repo/scripts" ] || repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:-$repo/build}" && pwd)
  exec "$repo/scripts/sandbox" "$0" --inside "$build" "${2:-200}"
fi
build=$2
runs=$3
# In memory when the host has it, as the unit keeps /var/run.
if [ -d /dev/shm ]; then root=$(mktemp -d -p /dev/shm); else root=$(mktemp -d); fi
[ -n "${ZEPT_BENCH_KEEP:-}" ] || trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$root"' EXIT
echo "bench: unit root $root" >&2
ZEPT_BIN_DIR="$build/bin" "$repo/scripts/mkroot" "$root" >/dev/null
export ZEPT_ROOT=$root ZEPT_TIME_SCALE=1 LC_ALL=C
"$root/bin/cfgd" 2>/dev/null &
"$root/bin/msgcore" 2>/dev/null &
ZEPT_BENCH_DIR="$repo/bench" python3 - "$root" "$runs" <<'PY'
import json, os, subprocess, sys, time

root, runs = sys.argv[1], int(sys.argv[2])
say = lambda text: print(text, file=sys.stderr, flush=True)

sys.path.insert(0, os.environ["ZEPT_BENCH_DIR"])
from msgcore_gui import gui, wait_for_msgcore
wait_for_msgcore()
say("bench: adding 20000 contacts")
for i in range(20000):
    reply = gui("add-sms phone_book Person%05d^|^+44770%06d^|^^|^" % (i, i))
    if reply != "SUCCESS":
        sys.exit("bench: add-sms answered %r" % reply)

def write(page, body):
    with open(root + "/var/xscale/" + page, "w") as f:
        f.write(body)

os.makedirs(root + "/var/xscale", exist_ok=True)
with open(root + "/var/run/user_id", "w") as f:
    f.write("id=3001\n")
with open(root + "/var/run/tmp_ses_file", "w") as f:
    f.write("RADDR=127.0.0.1\nusername=admin\n")
head = "<html><head><title>Address Book</title></head><body>\n" + "<p>text of the page</p>\n" * 40
write("smsPhone.html", head + "<table>~webscript phone_book~</table></body></html>\n")
write("plainPhone.html", head + "<table></table></body></html>\n")
gets = "".join("<p>~get sntp status~ ~get http port~</p>\n" for _ in range(5))
write("gets.html", head + gets + "</body></html>\n")
write("nogets.html", head + "".join("<p> </p>\n" for _ in range(5)) + "</body></html>\n")

def per_run(argv, check=None):
    out = subprocess.run(argv, capture_output=True, text=True).stdout
    if check and check not in out:
        sys.exit("bench: %s lacks %r:\n%s" % (argv, check, out[:2000]))
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run(argv, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) / runs * 1e9

pagefill = root + "/bin/pagefill"
cases = [
    ("BM_pagefill_book_last_page", [pagefill, "/var/xscale/smsPhone.html", "[null]", "19991", "5"], "Person19999"),
    ("BM_pagefill_book_last_page_baseline", [pagefill, "/var/xscale/plainPhone.html", "[null]", "19991", "5"], None),
    ("BM_pagefill_ten_get_tags", [pagefill, "/var/xscale/gets.html"], None),
    ("BM_pagefill_ten_get_tags_baseline", [pagefill, "/var/xscale/nogets.html"], None),
    ("BM_pagefill_plain_page", [pagefill, "/var/xscale/plainPhone.html"], None),
    ("BM_pagefill_plain_page_baseline", ["cat", root + "/var/xscale/plainPhone.html"], None),
]
benchmarks = []
for name, argv, check in cases:
    t = per_run(argv, check)
    say("bench: %-40s %10.0f ns" % (name, t))
    benchmarks.append({"name": name, "real_time": t, "time_unit": "ns", "iterations": runs})
print(json.dumps({"benchmarks": benchmarks}))
PY
