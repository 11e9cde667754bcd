#!/usr/bin/env bash
# Load on the dashboard's /health over loopback, beside the same load on a 2-byte
# static file served by nginx as the floor: requests per second and p99 latency.
#
#   bash bench/health_load.sh            # uses build/vantrel
#   BUILD=build-x DURATION=20s bash bench/health_load.sh
#
# wrk and nginx are installed here when missing; they are not build requirements.
# Traffic goes to 127.0.0.1 only, for a bounded time, and both servers are stopped
# afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bench_name=health_load
source "$(dirname "$0")/loopback_ports.sh"
source "$(dirname "$0")/nginx_floor.sh"
BUILD=${BUILD:-build}
binary="$BUILD/vantrel"

if [ ! -x "$binary" ]; then
  echo "health_load: $binary is missing; build first (cmake --build $BUILD)" >&2
  exit 1
fi

make_scratch
ensure_load_tools
wait_for() {   # port path
  for _ in $(seq 1 100); do
    if { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null; then
      printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$2" "$1" >&3
      if head -n1 <&3 | grep -q ' 200 '; then exec 3<&-; return 0; fi
      exec 3<&-
    fi
    sleep 0.1
  done
  echo "health_load: nothing answered on port $1" >&2
  exit 1
}

# wrk's summary: "Requests/sec: N" and, with --latency, "99% X".
run_wrk() {   # label url
  local out rps p99
  out=$(wrk -t "$THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency "$2")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  printf '%-28s %14s %10s\n' "$1" "$rps" "$p99"
}

# The dashboard, jobs off so no server.pid is written into the scratch home.
vport=$(pick_port)
mkdir -p "$work/home" "$work/config"
VANTREL_HOME="$work/home" XDG_CONFIG_HOME="$work/config" VANTREL_PORT="$vport" VANTREL_NO_JOBS=1 \
  "$binary" serve >"$work/serve.out" 2>"$work/serve.err" &
server_pid=$!
wait_for "$vport" /health

# The floor: nginx serving a 2-byte file from memory-friendly settings.
nport=$(pick_port)
mkdir -p "$work/nginx/www"
printf 'ok' >"$work/nginx/www/health"
start_nginx_floor "$work/nginx" "$nport" "default_type text/plain;"
wait_for "$nport" /health

echo "wrk: $THREADS threads, $CONNECTIONS connections, $DURATION each, 127.0.0.1"
printf '%-28s %14s %10s\n' "target" "requests/s" "p99"
run_wrk "vantrel /health" "http://127.0.0.1:$vport/health"
run_wrk "nginx 2-byte file (floor)" "http://127.0.0.1:$nport/health"
