# Sourced by the load scripts: wrk's settings, a scratch folder whose servers
# stop on exit, wrk and nginx (installed here when missing; they are not build
# requirements) and an nginx on 127.0.0.1 serving a folder as the floor a
# dashboard page is measured against.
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
