#!/usr/bin/env bash
# Page requests to the unit's lighttpd, printed as Google Benchmark JSON for
# scripts/bench (times in nanoseconds a request, one kept-alive connection):
#   BM_web_page_through_glue  against  ..._baseline: a template without tags
#     rendered for a session (glue, lock, per-request files, pagefill)
#     against lighttpd sending the same bytes as a static file.
#   bench/webglue_pages.sh [BUILD_DIR] [RUNS]   (default build, 300)
set -euo pipefail
repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
[ -d "$repo/scripts" ] || repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:-$repo/build}" && pwd)
  exec "$repo/scripts/sandbox" "$0" --inside "$build" "${2:-300}"
fi
build=$2
runs=$3
if [ -d /dev/shm ]; then root=$(mktemp -d -p /dev/shm); else root=$(mktemp -d); fi
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$root"' EXIT
ZEPT_BIN_DIR="$build/bin" "$repo/scripts/mkroot" "$root" >/dev/null
export ZEPT_ROOT=$root ZEPT_TIME_SCALE=1 LC_ALL=C
"$repo/platform/web/web-config" "$root" >/dev/null
page="<html><head><title>Plain</title></head><body>$(printf '<p>text of the page</p>%.0s' $(seq 1 40))</body></html>"
printf '%s\n' "$page" >"$root/var/xscale/plain.html"
printf '%s\n' "$page" >"$root/var/xscale/plain.txt"
python3 - "$root" <<'PY'
import struct, sys
def text(value): return value.encode().ljust(50, b"\0")
with open(sys.argv[1] + "/var/run/.session_file", "wb") as f:
    f.write(text("127.0.0.1") + text("admin") + struct.pack(">ih2x", 3001, 0))
PY
lighttpd -D -f "$root/etc/lighttpd.conf" 2>/dev/null &
python3 - "$runs" <<'PY'
import http.client, json, sys, time
runs = int(sys.argv[1])
for _ in range(200):
    try:
        http.client.HTTPConnection("127.0.0.1", 80, timeout=2).request("GET", "/plain.txt")
        break
    except OSError:
        time.sleep(0.05)
def per_request(path, check):
    connection = http.client.HTTPConnection("127.0.0.1", 80, timeout=30)
    def get():
        connection.request("GET", path)
        answer = connection.getresponse()
        body = answer.read()
        if answer.status != 200 or check not in body:
            sys.exit("bench: %s answered %d: %r" % (path, answer.status, body[:200]))
    get()
    start = time.perf_counter()
    for _ in range(runs):
        get()
    return (time.perf_counter() - start) / runs * 1e9
benchmarks = []
for name, path in (("BM_web_page_through_glue", "/plain.html?3001"), ("BM_web_page_through_glue_baseline", "/plain.txt")):
    t = per_request(path, b"text of the page")
    print("bench: %-40s %10.0f ns" % (name, t), file=sys.stderr)
    benchmarks.append({"name": name, "real_time": t, "time_unit": "ns", "iterations": runs})
print(json.dumps({"benchmarks": benchmarks}))
PY
