# Sourced by the load scripts: wrk's settings, a scratch folder whose servers
# stop on exit, wrk and nginx (installed here when missing; they are not build
# requirements), an nginx on 127.0.0.1 serving a folder as the floor a
# dashboard page is measured against, a benchmark's page server started and its
# token read, and one wrk run kept by name.
# Needs `bench_name` set to the script's name for the failure lines.

DURATION=${DURATION:-10s}
THREADS=${THREADS:-4}
CONNECTIONS=${CONNECTIONS:-64}

# Sets `work` to a fresh folder; on exit the page server ($server_pid) and nginx
# ($nginx_pid) are stopped and the folder removed.
make_scratch() {
  work=$(mktemp -d)
  server_pid=""
  nginx_pid=""
  trap remove_scratch EXIT
}
remove_scratch() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}

ensure_load_tools() {   # further commands the script needs, each its own Debian package
  local missing=()
  command -v wrk >/dev/null 2>&1 || missing+=(wrk)
  command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
  for p in "$@"; do command -v "$p" >/dev/null 2>&1 || missing+=("$p"); done
  if ((${#missing[@]})); then
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
}

# Writes $1/nginx.conf for 127.0.0.1:$2 with root $1/www and the server lines $3,
# starts nginx in the foreground and sets nginx_pid.
start_nginx_floor() {   # dir port server-lines
  local dir=$1 port=$2 user_line=""
  mkdir -p "$dir/www" "$dir/logs"
  chmod -R a+rX "$(dirname "$dir")"
  [ "$(id -u)" -eq 0 ] && user_line="user nobody nogroup;"
  cat >"$dir/nginx.conf" <<CONF
$user_line
worker_processes auto;
daemon off;
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  open_file_cache max=16;
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
    $3
  }
}
CONF
  "$nginx_bin" -p "$dir" -c "$dir/nginx.conf" &
  nginx_pid=$!
}

# Starts a page server (the program and its arguments, --serve=PORT among them)
# and waits until it prints "token {session token}": sets server_pid and token.
# The token goes in a header, never in the log.
start_page_server() {   # program args...
  "$@" >"$work/serve.out" 2>"$work/serve.err" &
  server_pid=$!
  token=""
  for _ in $(seq 1 600); do
    token=$(awk '$1 == "token" {print $2; exit}' "$work/serve.out")
    [ -n "$token" ] && return 0
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "$bench_name: the page server stopped:" >&2
      cat "$work/serve.err" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "$bench_name: the page server never listened" >&2
  exit 1
}

# nginx on a free port (nport) serving the page saved in $1/www/market.html at
# /market, checked to give the very same bytes at $2.
start_page_floor() {   # dir path
  nport=$(pick_port)
  start_nginx_floor "$1" "$nport" \
    'location = /market { default_type "text/html; charset=utf-8"; try_files /market.html =404; }'
  local served=""
  for _ in $(seq 1 100); do
    if curl -s -o "$work/floor.html" "http://127.0.0.1:$nport$2"; then served=yes; break; fi
    sleep 0.1
  done
  if [ -z "$served" ] || ! cmp -s "$work/floor.html" "$1/www/market.html"; then
    echo "$bench_name: nginx does not serve the page's bytes" >&2
    exit 1
  fi
}

# wrk on a URL (with one header when given): prints the label, requests per
# second and p99 ("Requests/sec: N" and, with --latency, "99% X" in wrk's
# summary) and keeps the rate in rate[key]. Errors under load end the script.
declare -gA rate
wrk_rate() {   # key label url [header]
  local out rps p99 header=()
  [ -n "${4:-}" ] && header=(-H "$4")
  out=$(wrk -t "$THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency "${header[@]}" "$3")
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
