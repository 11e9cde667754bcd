#!/usr/bin/env bash
# Load on the Market item view (/market?type_id=34, the Forge book held and every
# ESI reply in memory: the world of market_item_bench, served by it with --serve)
# against the same dashboard's /health in the same run, with nginx serving the
# item view's very bytes as a second floor: requests per second, p99 latency, and
# the item view's rate as a share of the other two.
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
# token once the port is held. The token goes in a header, never in the log.
vport=$(pick_port)
"$binary" --orders="$ORDERS" --serve="$vport" >"$work/serve.out" 2>"$work/serve.err" &
server_pid=$!
token=""
for _ in $(seq 1 600); do
  token=$(awk '$1 == "token" {print $2; exit}' "$work/serve.out")
  [ -n "$token" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "$bench_name: the page server stopped:" >&2
    cat "$work/serve.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$token" ]; then
  echo "$bench_name: the page server never listened" >&2
  exit 1
fi

mkdir -p "$work/nginx/www" "$work/nginx/logs"
status=$(curl -s -o "$work/nginx/www/market.html" -w '%{http_code}' -H "x-vantrel-token: $token" \
  "http://127.0.0.1:$vport$page_path")
if [ "$status" != 200 ] || ! grep -q 'mb-book' "$work/nginx/www/market.html"; then
  echo "$bench_name: the item view answered $status without its books" >&2
  exit 1
fi

nport=$(pick_port)
start_nginx_floor "$work/nginx" "$nport" \
  'location = /market { default_type "text/html; charset=utf-8"; try_files /market.html =404; }'
floor=""
for _ in $(seq 1 100); do
  if curl -s -o "$work/floor.html" "http://127.0.0.1:$nport$page_path"; then floor=yes; break; fi
  sleep 0.1
done
if [ -z "$floor" ] || ! cmp -s "$work/floor.html" "$work/nginx/www/market.html"; then
  echo "$bench_name: nginx does not serve the page's bytes" >&2
  exit 1
fi

# wrk's summary: "Requests/sec: N" and, with --latency, "99% X".
declare -A rate
run_wrk() {   # key label url [header]
  local out rps p99
  if [ -n "${4:-}" ]; then
    out=$(wrk -t "$THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency -H "$4" "$3")
  else
    out=$(wrk -t "$THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency "$3")
  fi
  if grep -q 'Non-2xx' <<<"$out"; then
    echo "$bench_name: $2 answered errors under load:" >&2
    echo "$out" >&2
    exit 1
  fi
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  rate[$1]=$rps
  printf '%-34s %14s %10s\n' "$2" "$rps" "$p99"
}

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1;" \
  "$ORDERS orders, page $(wc -c <"$work/floor.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
run_wrk item "vantrel Market item view" "http://127.0.0.1:$vport$page_path" "x-vantrel-token: $token"
run_wrk health "vantrel /health (same server)" "http://127.0.0.1:$vport/health"
run_wrk floor "nginx, same bytes" "http://127.0.0.1:$nport$page_path"
awk -v i="${rate[item]}" -v h="${rate[health]}" -v f="${rate[floor]}" 'BEGIN {
  if (h > 0) printf "item view / health: %.3fx the requests per second\n", i / h
  if (h > 0) printf "nginx, same bytes / health: %.3fx\n", f / h
  if (f > 0) printf "item view / nginx, same bytes: %.3fx\n", i / f
}'
