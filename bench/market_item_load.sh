#!/usr/bin/env bash
# Load on the Market item view (/market?type_id=34, the Forge book held and every
# ESI reply in memory: the world of market_item_bench, served by it with --serve)
# against the same dashboard's /health and its own "same bytes, page pool" floor
# (the item view's very bytes answered through the page pool with no render), in
# the two ways a repeated view is answered from memory:
#   kept render: the view renders quickly, so a repeat gets the render kept for it;
#   snapshot:    every render waits 300 ms first, as on a slow ESI, so a repeat is
#                answered from the page's stored snapshot.
# The kept-render server is also measured against nginx serving the same bytes and
# the same bytes on the server's I/O thread. A third server with three pilots
# measures /finances against its /health. Requests per second, p99 latency, and
# the ratios against the floors, each marked "ok" or "BELOW" its target:
# item view >= 0.8x the page pool and >= 0.25x /health in both worlds, /finances
# with three pilots >= 0.3x /health. The script fails when a target is missed.
#
#   bash bench/market_item_load.sh             # the item with 1,000 orders
#   ORDERS=150 bash bench/market_item_load.sh  # a smaller book, a smaller page
#   BUILD=build-x DURATION=20s bash bench/market_item_load.sh
#
# wrk and nginx are installed here when missing; they are not build requirements.
# Traffic goes to 127.0.0.1 only, for a bounded time, and the servers are stopped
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

# Stops the page server started last, so the next world gets the machine to itself.
stop_page_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}

# The item view of the server on $vport, saved to $1; fails unless it holds its books.
save_item_view() {   # file
  local status
  status=$(curl -s -o "$1" -w '%{http_code}' -H "x-vantrel-token: $token" "http://127.0.0.1:$vport$page_path")
  if [ "$status" != 200 ] || ! grep -q 'mb-book' "$1"; then
    echo "$bench_name: the item view answered $status without its books" >&2
    exit 1
  fi
}

missed=0
# Prints "label: R x (target T x) ok|BELOW" and counts a miss.
verdict() {   # label value floor target
  awk -v l="$1" -v v="$2" -v f="$3" -v t="$4" 'BEGIN {
    r = f > 0 ? v / f : 0
    printf "%-44s %7.3fx (target %.2fx) %s\n", l, r, t, (r >= t ? "ok" : "BELOW")
    exit (r >= t ? 0 : 1)
  }' || missed=$((missed + 1))
}

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1; $ORDERS orders"

# ---- kept render ----
vport=$(pick_port)
start_page_server "$binary" --orders="$ORDERS" --serve="$vport"
mkdir -p "$work/nginx/www" "$work/nginx/logs"
save_item_view "$work/nginx/www/market.html"
start_page_floor "$work/nginx" "$page_path"
echo "kept render: page $(wc -c <"$work/floor.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
wrk_rate kept "vantrel Market item view" "http://127.0.0.1:$vport$page_path" "x-vantrel-token: $token"
wrk_rate kept_health "vantrel /health (same server)" "http://127.0.0.1:$vport/health"
wrk_rate kept_pooled "vantrel, same bytes, page pool" "http://127.0.0.1:$vport/bench/pooled-bytes" "x-vantrel-token: $token"
wrk_rate bytes "vantrel, same bytes, I/O thread" "http://127.0.0.1:$vport/bench/bytes" "x-vantrel-token: $token"
wrk_rate floor "nginx, same bytes" "http://127.0.0.1:$nport$page_path"
stop_page_server

# ---- snapshot ----
vport=$(pick_port)
start_page_server "$binary" --orders="$ORDERS" --slow-esi=300 --serve="$vport"
save_item_view "$work/snap1.html"
sleep 1.1
save_item_view "$work/snap2.html"
# A kept render carries the time of each answer in its note; a snapshot the time it was built.
if ! cmp -s "$work/snap1.html" "$work/snap2.html"; then
  echo "$bench_name: the slow item view is not answered from its snapshot" >&2
  exit 1
fi
echo "snapshot: page $(wc -c <"$work/snap1.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
wrk_rate snap "vantrel Market item view" "http://127.0.0.1:$vport$page_path" "x-vantrel-token: $token"
wrk_rate snap_health "vantrel /health (same server)" "http://127.0.0.1:$vport/health"
wrk_rate snap_pooled "vantrel, same bytes, page pool" "http://127.0.0.1:$vport/bench/pooled-bytes" "x-vantrel-token: $token"
stop_page_server

# ---- /finances with three pilots ----
vport=$(pick_port)
start_page_server "$binary" --orders="$ORDERS" --pilots=3 --serve="$vport"
status=$(curl -s -o "$work/finances.html" -w '%{http_code}' -H "x-vantrel-token: $token" "http://127.0.0.1:$vport/finances")
if [ "$status" != 200 ] || [ "$(grep -o 'Pilot [123]' "$work/finances.html" | sort -u | wc -l)" != 3 ]; then
  echo "$bench_name: /finances answered $status without its three pilots" >&2
  exit 1
fi
echo "finances: page $(wc -c <"$work/finances.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
wrk_rate fin "vantrel /finances, three pilots" "http://127.0.0.1:$vport/finances" "x-vantrel-token: $token"
wrk_rate fin_health "vantrel /health (same server)" "http://127.0.0.1:$vport/health"
stop_page_server

awk -v i="${rate[kept]}" -v h="${rate[kept_health]}" -v f="${rate[floor]}" -v b="${rate[bytes]}" 'BEGIN {
  if (h > 0) printf "kept render: nginx, same bytes / health: %.3fx; same bytes, I/O thread / health: %.3fx\n", f / h, b / h
  if (f > 0) printf "kept render: item view / nginx, same bytes: %.3fx\n", i / f
}'
verdict "kept render: item view / same bytes, page pool" "${rate[kept]}" "${rate[kept_pooled]}" 0.8
verdict "kept render: item view / health" "${rate[kept]}" "${rate[kept_health]}" 0.25
verdict "snapshot: item view / same bytes, page pool" "${rate[snap]}" "${rate[snap_pooled]}" 0.8
verdict "snapshot: item view / health" "${rate[snap]}" "${rate[snap_health]}" 0.25
verdict "finances, three pilots / health" "${rate[fin]}" "${rate[fin_health]}" 0.3
awk -v p="${rate[kept_pooled]}" -v h="${rate[kept_health]}" -v q="${rate[snap_pooled]}" -v g="${rate[snap_health]}" 'BEGIN {
  if (h > 0 && g > 0) printf "same bytes, page pool / health: %.3fx (kept-render server), %.3fx (snapshot server)\n", p / h, q / g
}'
exit $((missed > 0))
