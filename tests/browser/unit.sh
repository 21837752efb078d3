#!/usr/bin/env bash
# Inside the sandbox: a fresh unit root, its daemons and web server, then the
# browser tests; everything started here ends with the sandbox.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
bin=$1
shift
tests=("$@")
rest=()
# The login test runs first, on its own: it expects a start page that no
# earlier login has pointed on (node orders the files of one run itself).
if [ ${#tests[@]} -eq 0 ]; then
  tests=("$here/pages.test.mjs")
  rest=()
  for file in "$here"/*.test.mjs; do [ "$file" = "$here/pages.test.mjs" ] || rest+=("$file"); done
fi

root=$(mktemp -d /tmp/zept-browser.XXXXXX)
trap 'rm -rf "$root"' EXIT
ZEPT_BIN_DIR=$bin "$repo/scripts/mkroot" "$root" >/dev/null
export ZEPT_ROOT=$root ZEPT_TIME_SCALE=0.1 LC_ALL=C
logs=$root/var/log

# A web user who may only send messages.
printf 'sue^|^%s^|^Sender^|^\n' "$("$bin/zept-passwd" sue-secret)" >"$root/var/config/user-sms"
chmod 600 "$root/var/config/user-sms"

wait_for() {  # path or port, what
  for _ in $(seq 1 200); do
    case "$1" in
      [0-9]*) (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0 ;;
      *) [ -e "$1" ] && return 0 ;;
    esac
    sleep 0.05
  done
  echo "browser tests: $2 did not come up" >&2
  return 1
}

"$bin/modemsim" --link "$root/dev/ttyS0" --control "$root/var/run/modemsim.ctl" --instant \
  --log "$logs/modemsim.log" >"$logs/modemsim.out" 2>&1 &
wait_for "$root/var/run/modemsim.ctl" modemsim
"$root/bin/msgcore" >"$logs/msgcore.out" 2>&1 &
wait_for "$root/var/run/UNIXSOCKET" msgcore
for daemon in rxvault txvault cfgd; do "$root/bin/$daemon" >"$logs/$daemon.out" 2>&1 & done
"$repo/platform/web/web-config" "$root" >/dev/null
lighttpd -D -f "$root/etc/lighttpd.conf" >"$logs/lighttpd.out" 2>&1 &
wait_for 80 lighttpd

status=0
export ZEPT_WEB_URL=http://127.0.0.1 ZEPT_BIN_DIR=$bin
node --test --test-concurrency=1 "${tests[@]}" || status=$?
if [ ${#rest[@]} -gt 0 ]; then node --test --test-concurrency=1 "${rest[@]}" || status=$?; fi
if [ "$status" -ne 0 ]; then
  for log in lighttpd.error.log msgcore.out formgate.out; do
    [ -s "$logs/$log" ] && { echo "--- $log"; tail -n 30 "$logs/$log"; }
  done
  cp -r "$logs" "$ZEPT_BROWSER_RESULTS/unit-logs" 2>/dev/null || true
fi
exit "$status"
