#!/usr/bin/env bash
# Load on the Market item view (/market?type_id=34, the Forge book held and every
# ESI reply in memory: the world of market_item_bench, served by it with --serve)
# against the same dashboard's /health in the same run, with nginx serving the
# item view's very bytes as a second floor and the same server answering those
# bytes with no render (on the I/O thread, and through the page pool as every
# page is) as the server's own: requests per second, p99 latency, and the item
# view's rate as a share of the floors.
#
#   bash bench/market_item_load.sh             # the item with 1,000 orders
#   ORDERS=150 bash bench/market_item_load.sh  # a smaller book, a smaller page
#   BUILD=build-x DURATION=20s bash bench/market_item_load.sh
#
# wrk and nginx are installed here when missing; they are not build requirements.
# Traffic goes to 127.0.0.1 only, for a bounded time, and both servers are stopped
# afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bench_name=market_item_load
source "$(dirname "$0")/loopback_ports.sh"
source "$(dirname "$0")/nginx_floor.sh"
BUILD=${BUILD:-build}
ORDERS=${ORDERS:-1000}
binary="$BUILD/market_item_bench"
page_path='/market?type_id=34'

if [ ! -x "$binary" ]; then
  echo "$bench_name: $binary is missing; build first (cmake --build $BUILD --target market_item_bench)" >&2
  exit 1
fi

make_scratch
ensure_load_tools curl

# The page server builds its world first (a few seconds), then prints its session
# token once the port is held.
vport=$(pick_port)
start_page_server "$binary" --orders="$ORDERS" --serve="$vport"

mkdir -p "$work/nginx/www" "$work/nginx/logs"
status=$(curl -s -o "$work/nginx/www/market.html" -w '%{http_code}' -H "x-vantrel-token: $token" \
  "http://127.0.0.1:$vport$page_path")
if [ "$status" != 200 ] || ! grep -q 'mb-book' "$work/nginx/www/market.html"; then
  echo "$bench_name: the item view answered $status without its books" >&2
  exit 1
fi

start_page_floor "$work/nginx" "$page_path"

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1;" \
  "$ORDERS orders, page $(wc -c <"$work/floor.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
wrk_rate item "vantrel Market item view" "http://127.0.0.1:$vport$page_path" "x-vantrel-token: $token"
wrk_rate health "vantrel /health (same server)" "http://127.0.0.1:$vport/health"
wrk_rate floor "nginx, same bytes" "http://127.0.0.1:$nport$page_path"
wrk_rate bytes "vantrel, same bytes, I/O thread" "http://127.0.0.1:$vport/bench/bytes" "x-vantrel-token: $token"
wrk_rate pooled "vantrel, same bytes, page pool" "http://127.0.0.1:$vport/bench/pooled-bytes" "x-vantrel-token: $token"
awk -v i="${rate[item]}" -v h="${rate[health]}" -v f="${rate[floor]}" -v b="${rate[bytes]}" -v p="${rate[pooled]}" 'BEGIN {
  if (h > 0) printf "item view / health: %.3fx the requests per second\n", i / h
  if (h > 0) printf "nginx, same bytes / health: %.3fx\n", f / h
  if (f > 0) printf "item view / nginx, same bytes: %.3fx\n", i / f
  if (h > 0) printf "same bytes, no render / health: %.3fx on the I/O thread, %.3fx through the page pool\n", b / h, p / h
}'
