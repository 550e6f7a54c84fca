#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests and benchmarks.
#   pgcluster.sh start DIR   initdb + start on 127.0.0.1 at a free port, password auth;
#                            DIR/url is an admin URL, DIR/password its password.
#                            DIR/missing instead when the server programs are not installed.
#   pgcluster.sh stop DIR    stops it and removes its data.
# The server refuses to run as root, so root runs it as the system user qinghe-pg,
# with its data in a temporary folder that user can reach.
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u qinghe-pg --)
fi

stop() {
  [ -f "$dir/datadir" ] || return 0
  local data
  data=$(cat "$dir/datadir")
  if [ -f "$data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 ||
      "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$(dirname "$data")"
  rm -f "$dir/datadir" "$dir/url" "$dir/password"
}

case $cmd in
stop)
  stop
  ;;
start)
  mkdir -p "$dir"
  stop # a cluster left behind by a run that was killed
  rm -f "$dir/missing"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "PostgreSQL server programs (initdb, pg_ctl) are not installed" >"$dir/missing"
    cat "$dir/missing"
    exit 0
  fi
  if [ "$(id -u)" -eq 0 ] && ! id qinghe-pg >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin qinghe-pg
  fi
  top=$(mktemp -d /tmp/qinghe-pg.XXXXXX)
  data=$top/data
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  printf '%s\n' "$password" >"$top/pwfile"
  [ "$(id -u)" -eq 0 ] && chown -R qinghe-pg "$top"
  echo "$data" >"$dir/datadir"
  "${as_owner[@]}" "$bin/initdb" -D "$data" -U qinghe --auth=scram-sha-256 \
    --pwfile="$top/pwfile" -E UTF8 --locale=C.UTF-8 >"$top/initdb.log" 2>&1 ||
    { cat "$top/initdb.log"; exit 1; }
  rm -f "$top/pwfile"
  started=
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 30000))
    # A port that answers is taken; a failed start (a race) tries another.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
    if "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -w -t 60 -l "$top/server.log" \
      -o "-p $port -h 127.0.0.1 -k $top -c fsync=off -c max_connections=100" start >/dev/null; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    cat "$top/server.log" 2>/dev/null || true
    echo "could not start the PostgreSQL test cluster" >&2
    exit 1
  fi
  printf '%s\n' "$password" >"$dir/password"
  chmod 600 "$dir/password"
  echo "postgresql://qinghe@127.0.0.1:$port/postgres" >"$dir/url"
  echo "PostgreSQL test cluster on 127.0.0.1:$port ($data)"
  ;;
*)
  echo "usage: pgcluster.sh start|stop DIR" >&2
  exit 2
  ;;
esac
