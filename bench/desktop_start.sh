#!/usr/bin/env bash
# Start-up time of the desktop program, from its start until its window is mapped
# (it maps only after its server answered /health), beside the floor: the console's
# `vantrel serve` from its start until its first /health 200. Both run here, in
# the same run, on a display of their own (Xvfb with openbox); the medians of
# RUNS starts each, and their ratio.
#
#   bash bench/desktop_start.sh            # uses build/
#   BUILD=build-x RUNS=9 bash bench/desktop_start.sh
#
# Needs Xvfb, openbox and xwininfo (scripts/setup installs the first two; xwininfo
# is Debian's x11-utils). Traffic goes to 127.0.0.1 only; every program started
# here is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
desk="$BUILD/vantrel_desk"
console="$BUILD/vantrel"
for b in "$desk" "$console"; do
  if [ ! -x "$b" ]; then
    echo "desktop_start: $b is missing; build first (cmake --build $BUILD)" >&2
    exit 1
  fi
done
for p in Xvfb openbox xwininfo; do
  command -v "$p" >/dev/null 2>&1 || { echo "desktop_start: $p is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1920x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 number <&5 || { echo "desktop_start: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$number"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1.5   # openbox names itself before it manages windows

now_ns() { date +%s%N; }
bench_name=desktop_start
source "$(dirname "$0")/loopback_ports.sh"
health_ok() {   # port
  { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  printf 'GET /health HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$1" >&3
  local line
  line=$(head -n1 <&3 || true)
  exec 3<&-
  [[ $line == *" 200 "* ]]
}
window_mapped() { xwininfo -name Vantrel 2>/dev/null | grep -q 'Map State: IsViewable'; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

env_for() {   # run-folder port
  mkdir -p "$1/home" "$1/config" "$1/run" "$1/data" "$1/cache"
  chmod 700 "$1/run"
  echo VANTREL_HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/run" XDG_DATA_HOME="$1/data" \
    XDG_CACHE_HOME="$1/cache" VANTREL_PORT="$2" VANTREL_NO_JOBS=1 VANTREL_ESI_BASE=http://127.0.0.1:9
}

time_desk() {   # run number -> milliseconds to a mapped window
  local dir="$work/desk-$1" port start pid
  port=$(pick_port)
  start=$(now_ns)
  env $(env_for "$dir" "$port") "$desk" >"$dir.out" 2>"$dir.err" &
  pid=$!
  for _ in $(seq 1 3000); do
    window_mapped && break
    kill -0 "$pid" 2>/dev/null || { echo "desktop_start: vantrel_desk ended early" >&2; cat "$dir.err" >&2; exit 1; }
    sleep 0.01
  done
  echo $(( ($(now_ns) - start) / 1000000 ))
  # `vantrel stop` sends the same signal: the window closes as a user closes it.
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

time_serve() {   # run number -> milliseconds to the first /health 200
  local dir="$work/serve-$1" port start pid
  port=$(pick_port)
  start=$(now_ns)
  env $(env_for "$dir" "$port") "$console" serve >"$dir.out" 2>"$dir.err" &
  pid=$!
  for _ in $(seq 1 3000); do
    health_ok "$port" && break
    sleep 0.01
  done
  echo $(( ($(now_ns) - start) / 1000000 ))
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

desk_ms=(); serve_ms=()
for i in $(seq 1 "$RUNS"); do
  serve_ms+=("$(time_serve "$i")")
  desk_ms+=("$(time_desk "$i")")
done
d=$(printf '%s\n' "${desk_ms[@]}" | median)
s=$(printf '%s\n' "${serve_ms[@]}" | median)
echo "starts: $RUNS each, display $DISPLAY, 127.0.0.1"
printf '%-44s %8s  %s\n' "target" "median" "all (ms)"
printf '%-44s %6s ms  %s\n' "vantrel_desk start to window mapped" "$d" "${desk_ms[*]}"
printf '%-44s %6s ms  %s\n' "vantrel serve start to /health 200 (floor)" "$s" "${serve_ms[*]}"
awk -v d="$d" -v s="$s" 'BEGIN { if (s > 0) printf "ratio desk/floor: %.1f\n", d / s }'
