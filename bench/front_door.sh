#!/usr/bin/env bash
# The front door against a reference: ZORAS and a gSOAP 2.8 echo server (bench/gsoap_echo)
# answer the same 2 kB RPC/encoded envelope with a session header, measured with wrk in
# alternation (ZORAS, gSOAP, ZORAS, ...) so both see the same machine. Prints, per
# connection count, the median requests/s and p99 latency of each and their ratio.
# Usage: bench/front_door.sh BUILD_DIR [seconds] [rounds] [connection counts...]
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
SECONDS_EACH="${2:-10}"
ROUNDS="${3:-3}"
shift $(($# < 3 ? $# : 3))
COUNTS=(1 8 64)
[ "$#" -gt 0 ] && COUNTS=("$@")
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../scripts/lib/common.sh"
WORK="$(mktemp -d)"
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$WORK"' EXIT

"$HERE/gsoap_echo/build.sh" "$WORK"
zoras_prepare_home "$WORK" "$BUILD"
# A port another program holds makes either server fail to start: try other ports.
started=""
for _ in 1 2 3 4 5; do
  ZPORT=$((20000 + RANDOM % 20000))
  GPORT=$((ZPORT + 1))
  printf '[ZORAS]\nASPORT=%s\n' "$ZPORT" >"$WORK/zoras.BOOT"
  (cd "$WORK" && ZORAS_HOME="$WORK" ZORAS_LOCK_FILE="$WORK/ZORAS.lock" exec "$BUILD/zoras" >/dev/null) &
  ZPID=$!
  "$WORK/gsoap_echo" "$GPORT" &
  GPID=$!
  PIDS+=("$ZPID" "$GPID")
  for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$ZPORT/wsdl" >/dev/null && curl -s -o /dev/null "http://127.0.0.1:$GPORT/" &&
      started=1 && break
    kill -0 "$ZPID" 2>/dev/null && kill -0 "$GPID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$started" ] && break
  kill "$ZPID" "$GPID" 2>/dev/null || true
  wait "$ZPID" "$GPID" 2>/dev/null || true
done
[ -n "$started" ] || { echo "front_door.sh: the servers did not start" >&2; exit 1; }

# One wrk run: prints "requests/s p99_ms".
measure() {
  local conns="$1" script="$2" url="$3" threads=2
  [ "$conns" -lt 2 ] && threads=1
  wrk -t"$threads" -c"$conns" -d"${SECONDS_EACH}s" --latency -s "$script" "$url" |
    awk '/Requests\/sec/ {rps=$2} / 99%/ {v=$2; ms=v+0; if (v ~ /us$/) ms/=1000; else if (v ~ /[^m]s$/) ms*=1000; p99=ms}
         /Non-2xx/ {non2xx=$NF} END {printf "%.0f %.3f %s\n", rps, p99, non2xx+0}'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-6s %12s %10s %12s %10s %7s\n' conns zoras_rps zoras_p99 gsoap_rps gsoap_p99 ratio
for c in "${COUNTS[@]}"; do
  : >"$WORK/z" && : >"$WORK/g"
  for _ in $(seq "$ROUNDS"); do
    measure "$c" "$HERE/front_door_zoras.lua" "http://127.0.0.1:$ZPORT/soap/IZORCentrala" >>"$WORK/z"
    measure "$c" "$HERE/front_door_gsoap.lua" "http://127.0.0.1:$GPORT/" >>"$WORK/g"
  done
  zr=$(cut -d' ' -f1 "$WORK/z" | median)
  zp=$(cut -d' ' -f2 "$WORK/z" | median)
  gr=$(cut -d' ' -f1 "$WORK/g" | median)
  gp=$(cut -d' ' -f2 "$WORK/g" | median)
  printf '%-6s %12s %8sms %12s %8sms %7.2f\n' "$c" "$zr" "$zp" "$gr" "$gp" "$(echo "$zr / $gr" | bc -l)"
done
