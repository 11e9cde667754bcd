# Sourced by the benchmark scripts: a free loopback port for a server they start.
# Needs `bench_name` set to the script's name for the failure line.
port_free() { ! { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null; }
pick_port() {
  local p
  for _ in $(seq 1 50); do
    p=$((20000 + RANDOM % 20000))
    if port_free "$p"; then echo "$p"; return; fi
  done
  echo "$bench_name: no free loopback port found" >&2
  exit 1
}
