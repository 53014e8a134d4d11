#!/usr/bin/env bash
# build.sh OUT_DIR: generates the echo server's stubs with soapcpp2 and compiles it
# (-O2) against Debian's libgsoap++ into OUT_DIR/gsoap_echo.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
gen="$out/gsoap_echo_gen"
rm -rf "$gen" && mkdir -p "$gen"
soapcpp2 -S -L -x -w -d "$gen" "$here/echo.h" >/dev/null 2>&1
g++ -O2 -DNDEBUG -I"$gen" "$here/server.cc" "$gen/soapC.cpp" "$gen/soapServer.cpp" \
  -lgsoap++ -lpthread -o "$out/gsoap_echo"
