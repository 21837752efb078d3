#!/usr/bin/env bash
# The address book page as a browser loads it, printed as Google Benchmark
# JSON for scripts/bench (times in nanoseconds from the start of the
# navigation to the end of the load event, Chromium, one unit with 20,000
# contacts):
#   BM_web_address_book_first_page  against  ..._baseline: the first page of
#     the book (glue, pagefill, msgcore's listing) against lighttpd sending
#     the same bytes as a static page;
#   BM_web_address_book_last_page  against  ..._baseline: the same for the
#     last page (start 19,991).
#   bench/web_address_book.sh [BUILD_DIR] [RUNS]   (default build, 40)
set -euo pipefail
repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
[ -d "$repo/scripts" ] || repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:-$repo/build}" && pwd)
  chromium=${CHROMIUM:-$(command -v chromium || true)}
  if [ -z "$chromium" ] || ! command -v node >/dev/null || ! command -v lighttpd >/dev/null ||
     [ ! -d "$repo/tests/browser/node_modules/playwright-core" ]; then
    echo "bench: web_address_book needs chromium, node, lighttpd and playwright-core (scripts/setup)" >&2
    echo '{"benchmarks": []}'
    exit 0
  fi
  export CHROMIUM=$chromium
  exec "$repo/scripts/sandbox" "$0" --inside "$build" "${2:-40}"
fi
build=$2
runs=$3
if [ -d /dev/shm ]; then root=$(mktemp -d -p /dev/shm); else root=$(mktemp -d); fi
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$root"' EXIT
echo "bench: unit root $root" >&2
ZEPT_BIN_DIR="$build/bin" "$repo/scripts/mkroot" "$root" >/dev/null
export ZEPT_ROOT=$root ZEPT_TIME_SCALE=1 LC_ALL=C
"$root/bin/cfgd" 2>/dev/null &
"$root/bin/msgcore" >/dev/null 2>&1 &
conf=$("$repo/platform/web/web-config" "$root")
# The static copies are served as pages too (templates never are).
printf 'mimetype.assign += (".htm" => "text/html; charset=ISO-8859-1")\n' >>"$conf"
lighttpd -D -f "$conf" 2>/dev/null &

ZEPT_BENCH_DIR="$repo/bench" python3 - "$root" <<'PY'
import http.client, os, struct, sys, time
root = sys.argv[1]

sys.path.insert(0, os.environ["ZEPT_BENCH_DIR"])
from msgcore_gui import gui, wait_for_msgcore
wait_for_msgcore()
# The book comes in as one CSV import: first name and number.
with open(root + "/var/run/AddressBook.csv", "w") as f:
    for i in range(20000):
        f.write("Person%05d,+44770%06d\n" % (i, i))
with open(root + "/var/run/csv_frmt.dat", "w") as f:
    f.write("1\n-1\n2\n-1\n")
gui("CSVFILE", 60.0)
total = gui("get-sms total-entries phone_book^|^", 60.0)
if total != "20000":
    sys.exit("bench: the book holds %r contacts, not 20000" % total)
print("bench: 20000 contacts in the book", file=sys.stderr)

def text(value): return value.encode().ljust(50, b"\0")
with open(root + "/var/run/.session_file", "wb") as f:
    f.write(text("127.0.0.1") + text("admin") + struct.pack(">ih2x", 3001, 0))

for _ in range(200):
    try:
        http.client.HTTPConnection("127.0.0.1", 80, timeout=2).request("GET", "/style.css")
        break
    except OSError:
        time.sleep(0.05)
# Each page once, kept as its static copy.
for args, copy, check in (("&[null]&1&5", "first.htm", b"Person00000"), ("&[null]&19991&5", "last.htm", b"Person19999")):
    connection = http.client.HTTPConnection("127.0.0.1", 80, timeout=60)
    connection.request("GET", "/smsPhone.html?3001" + args)
    answer = connection.getresponse()
    body = answer.read()
    if answer.status != 200 or check not in body:
        sys.exit("bench: the address book page answered %d: %r" % (answer.status, body[:300]))
    with open(root + "/var/xscale/" + copy, "wb") as f:
        f.write(body)
    print("bench: %s is %d bytes" % (copy, len(body)), file=sys.stderr)
PY

cd "$repo/tests/browser"
node --input-type=module - "$runs" <<'JS'
import { chromium } from "playwright-core";
const runs = parseInt(process.argv[2], 10);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update"],
});
const page = await (await browser.newContext()).newPage();
page.on("dialog", (dialog) => dialog.dismiss());
// Navigation start to the end of the load event, in nanoseconds.
async function load(address) {
  await page.goto(address, { waitUntil: "load" });
  const took = await page.evaluate(() => {
    const entry = performance.getEntriesByType("navigation")[0];
    return entry.loadEventEnd - entry.startTime;
  });
  return took * 1e6;
}
const cases = [
  ["BM_web_address_book_first_page", "/smsPhone.html?3001&[null]&1&5", "/first.htm?3001&[null]&1&5"],
  ["BM_web_address_book_last_page", "/smsPhone.html?3001&[null]&19991&5", "/last.htm?3001&[null]&19991&5"],
];
const benchmarks = [];
for (const [name, rendered, still] of cases) {
  const times = { [name]: [], [name + "_baseline"]: [] };
  // Warm: the style sheet and script in the cache as an operator has them.
  await load("http://127.0.0.1" + rendered);
  await load("http://127.0.0.1" + still);
  for (let i = 0; i < runs; i++) {
    times[name].push(await load("http://127.0.0.1" + rendered));
    times[name + "_baseline"].push(await load("http://127.0.0.1" + still));
  }
  for (const [key, list] of Object.entries(times)) {
    list.sort((a, b) => a - b);
    const median = list[Math.floor(list.length / 2)];
    console.error("bench: %s %d ns (median of %d)", key.padEnd(44), Math.round(median), list.length);
    benchmarks.push({ name: key, real_time: median, time_unit: "ns", iterations: list.length });
  }
}
await browser.close();
console.log(JSON.stringify({ benchmarks }));
JS
