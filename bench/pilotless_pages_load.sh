#!/usr/bin/env bash
# Load on pages that read the user database on every render (/finances, /mining)
# with no pilot stored, beside /market on the same dashboard in the same run (a
# page of the same kind that reads no table): requests per second, p99 latency,
# and how many times slower each page is than /market.
#
#   bash bench/pilotless_pages_load.sh            # uses build/vantrel
#   BUILD=build-x DURATION=20s CONNECTIONS=16 bash bench/pilotless_pages_load.sh
#
# wrk is installed here when missing; it is not a build requirement. Traffic goes
# to 127.0.0.1 only, for a bounded time, and the dashboard is stopped afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bench_name=pilotless_pages_load
CONNECTIONS=${CONNECTIONS:-16}
source "$(dirname "$0")/loopback_ports.sh"
source "$(dirname "$0")/nginx_floor.sh"
BUILD=${BUILD:-build}
binary="$BUILD/vantrel"

if [ ! -x "$binary" ]; then
  echo "$bench_name: $binary is missing; build first (cmake --build $BUILD --target vantrel)" >&2
  exit 1
fi

make_scratch
ensure_load_tools

# The dashboard over an empty home, jobs off: no pilot, no star map. It prints
# the address with its session token; the token goes in a header, never in the log.
vport=$(pick_port)
mkdir -p "$work/home" "$work/config"
VANTREL_HOME="$work/home" XDG_CONFIG_HOME="$work/config" VANTREL_PORT="$vport" VANTREL_NO_JOBS=1 \
  "$binary" serve >"$work/serve.out" 2>"$work/serve.err" &
server_pid=$!
token=""
for _ in $(seq 1 100); do
  token=$(grep -o 'k=[0-9a-f]*' "$work/serve.out" | head -n1 | cut -c3- || true)
  [ -n "$token" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "$bench_name: the dashboard stopped:" >&2
    cat "$work/serve.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$token" ]; then
  echo "$bench_name: the dashboard never listened" >&2
  exit 1
fi
for page in /market /finances /mining; do
  for _ in $(seq 1 50); do
    status=$(curl -s -o /dev/null -w '%{http_code}' -H "x-vantrel-token: $token" "http://127.0.0.1:$vport$page" || true)
    [ "$status" = 200 ] && break
    sleep 0.1
  done
  if [ "$status" != 200 ]; then
    echo "$bench_name: $page answered $status" >&2
    exit 1
  fi
done

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1; no pilot stored"
printf '%-34s %14s %10s\n' "page" "requests/s" "p99"
for page in /market /finances /mining; do
  wrk_rate "$page" "$page" "http://127.0.0.1:$vport$page" "x-vantrel-token: $token"
done
for page in /finances /mining; do
  awk -v m="${rate[/market]}" -v p="${rate[$page]}" -v name="$page" \
    'BEGIN { if (p > 0) printf "/market / %s: %.2fx the requests per second\n", name, m / p }'
done
