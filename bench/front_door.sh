#!/usr/bin/env bash
# The front door against a reference, measured with wrk in alternation (ZORAS, ZORAS, gSOAP,
# ...) so all see the same machine:
# - "refusal": ZORAS answers a 2 kB RPC/encoded envelope whose session header names no
#   session with the fault "Potrebna je ponovna prijava !", before its body is read;
# - "work": ZORAS answers a logged-in clerk's GetObvestilo on the demo database: the whole
#   envelope parsed, the session checked and the notice read on the database, the answer
#   written;
# - "gsoap": a gSOAP 2.8 echo server (bench/gsoap_echo) parses the same 2 kB envelope as
#   "refusal" and echoes it, with no database.
# Prints, per connection count, the median requests/s and p99 latency of each and the
# ratios refusal/gsoap and work/gsoap.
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
"$BUILD/zorasctl" demo --dir "$WORK" >/dev/null
# A port another program holds makes either server fail to start: try other ports.
started=""
for _ in 1 2 3 4 5; do
  ZPORT=$((20000 + RANDOM % 20000))
  GPORT=$((ZPORT + 1))
  sed -i "s/^ASPORT=.*/ASPORT=$ZPORT/; s/^DEBUGLOG=.*/DEBUGLOG=N/" "$WORK/zoras.BOOT"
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

# The demo clerk's session, in the wrk script of the "work" call.
reply="$(curl -s -X POST -H 'Content-Type: text/xml; charset=utf-8' \
  -H 'SOAPAction: "urn:UZORPoslovalnicaIntf-IZORPoslovalnica#Login"' \
  --data-binary '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body><NS1:Login xmlns:NS1="urn:UZORPoslovalnicaIntf-IZORPoslovalnica"><AUsername>ana</AUsername><APassword>Ana2026!</APassword></NS1:Login></SOAP-ENV:Body></SOAP-ENV:Envelope>' \
  "http://127.0.0.1:$ZPORT/soap/IZORPoslovalnica")"
sid="$(grep -oE 'SID=(&quot;|")[0-9A-F]{32}' <<<"$reply" | head -1 | grep -oE '[0-9A-F]{32}')"
[ -n "$sid" ] || { echo "front_door.sh: no session from Login: $reply" >&2; exit 1; }
sed "s/@SID@/$sid/" "$HERE/front_door_obvestilo.lua" >"$WORK/work.lua"

# One wrk run: prints "requests/s p99_ms non2xx".
measure() {
  local conns="$1" script="$2" url="$3" threads=2
  [ "$conns" -lt 2 ] && threads=1
  wrk -t"$threads" -c"$conns" -d"${SECONDS_EACH}s" --latency -s "$script" "$url" |
    awk '/Requests\/sec/ {rps=$2} / 99%/ {v=$2; ms=v+0; if (v ~ /us$/) ms/=1000; else if (v ~ /[^m]s$/) ms*=1000; p99=ms}
         /Non-2xx/ {non2xx=$NF} END {printf "%.0f %.3f %s\n", rps, p99, non2xx+0}'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-6s %12s %10s %12s %10s %12s %10s %8s %8s\n' conns refusal_rps refusal_p99 \
  work_rps work_p99 gsoap_rps gsoap_p99 ref/gs work/gs
for c in "${COUNTS[@]}"; do
  : >"$WORK/z" && : >"$WORK/w" && : >"$WORK/g"
  for _ in $(seq "$ROUNDS"); do
    measure "$c" "$HERE/front_door_zoras.lua" "http://127.0.0.1:$ZPORT/soap/IZORCentrala" >>"$WORK/z"
    measure "$c" "$WORK/work.lua" "http://127.0.0.1:$ZPORT/soap/IZORPoslovalnica" >>"$WORK/w"
    measure "$c" "$HERE/front_door_gsoap.lua" "http://127.0.0.1:$GPORT/" >>"$WORK/g"
  done
  # A "work" call that answered anything but 200 measured something else: say so.
  if awk '$3 > 0 {bad=1} END {exit !bad}' "$WORK/w"; then
    echo "front_door.sh: GetObvestilo answered non-2xx" >&2
    exit 1
  fi
  zr=$(cut -d' ' -f1 "$WORK/z" | median)
  zp=$(cut -d' ' -f2 "$WORK/z" | median)
  wr=$(cut -d' ' -f1 "$WORK/w" | median)
  wp=$(cut -d' ' -f2 "$WORK/w" | median)
  gr=$(cut -d' ' -f1 "$WORK/g" | median)
  gp=$(cut -d' ' -f2 "$WORK/g" | median)
  printf '%-6s %12s %8sms %12s %8sms %12s %8sms %8.2f %8.2f\n' "$c" "$zr" "$zp" "$wr" "$wp" \
    "$gr" "$gp" "$(echo "$zr / $gr" | bc -l)" "$(echo "$wr / $gr" | bc -l)"
done
