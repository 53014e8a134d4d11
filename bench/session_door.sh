#!/usr/bin/env bash
# The session-checked call measured from outside: the real server on a demo folder
# (`zorasctl demo`), wrk in another process. A clerk logs in once; every call then carries
# her session and passes the session check before the operation refuses it
# (IZORPoslovalnica.ChangePassword with a confirmation that differs: the user's row is
# locked in a transaction that is rolled back). Prints, per driver and connection count,
# the median requests/s, p50 and p99 of the rounds.
# Usage: bench/session_door.sh BUILD_DIR [seconds] [rounds] [connection counts...]
# PostgreSQL is measured too when ZORAS_TEST_PG names a cluster (scripts/lib/pg_cluster.sh):
# the demo goes into a new database of that cluster. MINCON of the demo's boot file can be
# set with ZORAS_BENCH_MINCON.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
SECONDS_EACH="${2:-5}"
ROUNDS="${3:-3}"
shift $(($# < 3 ? $# : 3))
COUNTS=(1 16)
[ "$#" -gt 0 ] && COUNTS=("$@")
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
SERVER=""
stop_server() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  SERVER=""
}
trap 'stop_server; rm -rf "$WORK"' EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A demo home in $1; with a second argument, in that PostgreSQL database instead.
prepare() {
  local home="$1" pg_database="${2:-}"
  mkdir -p "$home"
  if [ -z "$pg_database" ]; then
    "$BUILD/zorasctl" demo --dir "$home" >/dev/null
    return
  fi
  local host port
  host="$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$ZORAS_TEST_PG")"
  port="$(sed -n 's/.*port=\([^ ]*\).*/\1/p' <<<"$ZORAS_TEST_PG")"
  psql "$ZORAS_TEST_PG" -qc "CREATE DATABASE $pg_database" >/dev/null
  printf '[PG]\nDriver=PostgreSQL\nDatabase=host=%s port=%s dbname=%s\n' "$host" "$port" \
    "$pg_database" >"$home/aliases.ini"
  printf 'USERNAME=%s\r\nPASSWORD=%s\r\n' "$("$BUILD/zorasctl" scramble postgres)" \
    "$("$BUILD/zorasctl" scramble trust)" >"$home/ZOR.INI"
  ZORAS_HOME="$home" "$BUILD/zorasctl" demo --dir "$home" --alias PG >/dev/null
}

# Starts the server in $1 on a free port; sets PORT.
start() {
  local home="$1"
  PORT="$(free_port)"
  sed -i "s/^ASPORT=.*/ASPORT=$PORT/; s/^DEBUGLOG=.*/DEBUGLOG=N/" "$home/zoras.BOOT"
  if [ -n "${ZORAS_BENCH_MINCON:-}" ]; then
    sed -i "s/^MINCON=.*/MINCON=$ZORAS_BENCH_MINCON/" "$home/zoras.BOOT"
  fi
  (cd "$home" && ZORAS_HOME="$home" ZORAS_LOCK_FILE="$home/ZORAS.lock" exec "$BUILD/zoras" \
    >"$home/server.out" 2>&1) &
  SERVER=$!
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$PORT/health" >/dev/null && return
    sleep 0.1
  done
  echo "session_door.sh: the server did not start:" >&2
  cat "$home/server.out" >&2
  exit 1
}

# Logs in the demo clerk and writes the wrk script of the call with her session.
script_with_session() {
  local out="$1" reply sid
  reply="$(curl -s -X POST -H 'Content-Type: text/xml; charset=utf-8' \
    -H 'SOAPAction: "urn:UZORPoslovalnicaIntf-IZORPoslovalnica#Login"' \
    --data-binary '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><NS1:Login xmlns:NS1="urn:UZORPoslovalnicaIntf-IZORPoslovalnica"><AUsername>ana</AUsername><APassword>Ana2026!</APassword></NS1:Login></SOAP-ENV:Body></SOAP-ENV:Envelope>' \
    "http://127.0.0.1:$PORT/soap/IZORPoslovalnica")"
  sid="$(grep -oE 'SID=(&quot;|")[0-9A-F]{32}' <<<"$reply" | head -1 | grep -oE '[0-9A-F]{32}')"
  [ -n "$sid" ] || { echo "session_door.sh: no session from Login: $reply" >&2; exit 1; }
  sed "s/@SID@/$sid/" "$HERE/session_door.lua" >"$out"
}

measure() {
  local conns="$1" script="$2" threads=2
  [ "$conns" -lt 2 ] && threads=1
  wrk -t"$threads" -c"$conns" -d"${SECONDS_EACH}s" --latency -s "$script" \
    "http://127.0.0.1:$PORT/soap/IZORPoslovalnica" |
    awk 'function ms(v) { x = v + 0; if (v ~ /us$/) x /= 1000; else if (v ~ /[^m]s$/) x *= 1000; return x }
         /Requests\/sec/ {rps=$2} / 50%/ {p50=ms($2)} / 99%/ {p99=ms($2)}
         END {printf "%.0f %.3f %.3f\n", rps, p50, p99}'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

DRIVERS=(SQLite)
[ -n "${ZORAS_TEST_PG:-}" ] && DRIVERS+=(PostgreSQL)
printf '%-11s %-6s %10s %9s %9s\n' driver conns req/s p50 p99
for driver in "${DRIVERS[@]}"; do
  home="$WORK/$driver"
  if [ "$driver" = SQLite ]; then prepare "$home"; else prepare "$home" "zoras_bench_$$"; fi
  start "$home"
  script_with_session "$WORK/call.lua"
  for c in "${COUNTS[@]}"; do
    : >"$WORK/runs"
    for _ in $(seq "$ROUNDS"); do measure "$c" "$WORK/call.lua" >>"$WORK/runs"; done
    printf '%-11s %-6s %10s %7sms %7sms\n' "$driver" "$c" "$(cut -d' ' -f1 "$WORK/runs" | median)" \
      "$(cut -d' ' -f2 "$WORK/runs" | median)" "$(cut -d' ' -f3 "$WORK/runs" | median)"
  done
  stop_server
  if [ "$driver" = PostgreSQL ]; then
    psql "$ZORAS_TEST_PG" -qc "DROP DATABASE zoras_bench_$$" >/dev/null 2>&1 || true
  fi
done
