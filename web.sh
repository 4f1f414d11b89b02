#!/usr/bin/env bash
# Builds the game for the browser into build-web/ and serves it on localhost.
#
#   ./web.sh              install what is missing, build, serve the page
#   ./web.sh --no-serve   install what is missing and build only
#
# QUIB_WEB_PORT picks the port (default 8080). The first build compiles SDL2
# and SDL2_image from Debian's sources; later builds only what changed.
set -euo pipefail
cd "$(dirname "$0")"

serve=1
for arg in "$@"; do
  case "$arg" in
    --no-serve) serve=0 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $arg (try --help)" >&2; exit 2 ;;
  esac
done

port="${QUIB_WEB_PORT:-8080}"
# A port another server holds is reported before anything is built.
port_free() {
  python3 - "$1" <<'PY' 2>/dev/null
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
PY
}
if [ "$serve" -eq 1 ] && ! port_free "$port"; then
  echo "web.sh: port $port is in use (another server?); pick another with QUIB_WEB_PORT=..." >&2
  exit 1
fi

./tools/install-web-deps.sh

# Debian's emscripten runs its JavaScript tools with the node on PATH, and
# finds their modules in Debian's folder only if that node looks there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

if [ ! -f build-web/CMakeCache.txt ]; then
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DQUIB_BUILD_TESTS=OFF -DQUIB_BUILD_BENCH=OFF -DQUIB_BUILD_TOOLS=OFF >/dev/null
fi
cmake --build build-web -j"$(nproc)"

site=build-web/site
echo "Built $site:$(cd "$site" && for f in *; do
  case "$f" in *.gz|*.br) continue ;; esac
  printf ' %s %s bytes' "$f" "$(stat -c %s "$f")"
  [ -f "$f.br" ] && printf ' (brotli %s, gzip %s)' "$(stat -c %s "$f.br")" "$(stat -c %s "$f.gz")"
  printf ','
done | sed 's/,$//')"

if [ "$serve" -eq 1 ]; then
  if ! port_free "$port"; then
    echo "web.sh: port $port is in use (another server?); pick another with QUIB_WEB_PORT=..." >&2
    exit 1
  fi
  # The site's own server (node, which the browser build needs anyway): it
  # sends the build's .br and .gz copies to browsers that take them.
  exec node web/serve.mjs "$site" "$port"
fi
