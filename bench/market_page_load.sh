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
# token once the port is held. The token goes in a header, never in the log.
vport=$(pick_port)
"$binary" --serve="$vport" >"$work/serve.out" 2>"$work/serve.err" &
server_pid=$!
token=""
for _ in $(seq 1 600); do
  token=$(awk '$1 == "token" {print $2; exit}' "$work/serve.out")
  [ -n "$token" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "market_page_load: the page server stopped:" >&2
    cat "$work/serve.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$token" ]; then
  echo "market_page_load: the page server never listened" >&2
  exit 1
fi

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

nport=$(pick_port)
start_nginx_floor "$work/nginx" "$nport" \
  'location = /market { default_type "text/html; charset=utf-8"; try_files /market.html =404; }'
floor=""
for _ in $(seq 1 100); do
  if curl -s -o "$work/floor.html" "http://127.0.0.1:$nport$page_path"; then floor=yes; break; fi
  sleep 0.1
done
if [ -z "$floor" ] || ! cmp -s "$work/floor.html" "$work/nginx/www/market.html"; then
  echo "market_page_load: nginx does not serve the page's bytes" >&2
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
    echo "market_page_load: $2 answered errors under load:" >&2
    echo "$out" >&2
    exit 1
  fi
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  rate[$1]=$rps
  printf '%-34s %14s %10s\n' "$2" "$rps" "$p99"
}

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1; page $(wc -c <"$work/floor.html") bytes"
printf '%-34s %14s %10s\n' "target" "requests/s" "p99"
run_wrk page "vantrel Market item page" "http://127.0.0.1:$vport$page_path" "x-vantrel-token: $token"
run_wrk floor "nginx, same bytes (floor)" "http://127.0.0.1:$nport$page_path"
awk -v p="${rate[page]}" -v f="${rate[floor]}" \
  'BEGIN { if (p > 0) printf "floor / page: %.1fx the requests per second\n", f / p }'
