#!/usr/bin/env bash
# Load on the Market page of one item (about 1,000 orders in range, the Forge
# book held and every ESI reply in memory: the world of market_item_bench, served
# by it with --serve) over loopback, beside nginx serving the very same bytes as
# the floor: requests per second and p99 latency, and the ratio of the two rates.
#
#   bash bench/market_page_load.sh            # uses build/market_item_bench
#   BUILD=build-x DURATION=20s bash bench/market_page_load.sh
#
# wrk and nginx are installed here when missing; they are not build requirements.
# Traffic goes to 127.0.0.1 only, for a bounded time, and both servers are stopped
# afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bench_name=market_page_load
source "$(dirname "$0")/loopback_ports.sh"
source "$(dirname "$0")/nginx_floor.sh"
BUILD=${BUILD:-build}
binary="$BUILD/market_item_bench"
page_path='/market?type_id=34&jumps=Jita'

if [ ! -x "$binary" ]; then
  echo "market_page_load: $binary is missing; build first (cmake --build $BUILD --target market_item_bench)" >&2
  exit 1
fi

make_scratch
ensure_load_tools curl

# The page server builds its world first (a few seconds), then prints its session
# token once the port is held.
vport=$(pick_port)
start_page_server "$binary" --serve="$vport"

# The floor serves the bytes the dashboard answers, under the same address.
mkdir -p "$work/nginx/www" "$work/nginx/logs"
status=$(curl -s -o "$work/nginx/www/market.html" -w '%{http_code}' -H "x-vantrel-token: $token" \
  "http://127.0.0.1:$vport$page_path")
if [ "$status" != 200 ]; then
  echo "market_page_load: the Market page answered $status" >&2
  exit 1
fi
if ! grep -q ' · first 200 shown' "$work/nginx/www/market.html"; then
  echo "market_page_load: the page holds no full order book" >&2
  exit 1
fi

start_page_floor "$work/nginx" "$page_path"

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1; page $(wc -c <"$work/floor.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
wrk_rate page "vantrel Market item page" "http://127.0.0.1:$vport$page_path" "x-vantrel-token: $token"
wrk_rate floor "nginx, same bytes (floor)" "http://127.0.0.1:$nport$page_path"
awk -v p="${rate[page]}" -v f="${rate[floor]}" \
  'BEGIN { if (p > 0) printf "floor / page: %.1fx the requests per second\n", f / p }'
