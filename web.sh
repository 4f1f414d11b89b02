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
case "$port" in
  '' | *[!0-9]*) echo "web.sh: QUIB_WEB_PORT must be a port number, not '$port'" >&2; exit 2 ;;
esac
# A port another server holds is reported before anything is installed or
# built. The check needs nothing but bash, so it works before node (the
# server below) is installed.
port_in_use() {
  echo "web.sh: port $port is in use (another server?); pick another with QUIB_WEB_PORT=..." >&2
  exit 1
}
if [ "$serve" -eq 1 ] && ! tools/port-free.sh "$port"; then
  port_in_use
fi

./tools/install-web-deps.sh

# Debian's emscripten runs its JavaScript tools with the node on PATH, and
# finds their modules in Debian's folder only if that node looks there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The "web" preset (CMakePresets.json), through emcmake, which points CMake
# at emscripten's compilers. QUIB_WERROR=1 (CI) turns warnings into errors.
werror=OFF
if [ "${QUIB_WERROR:-0}" = 1 ]; then werror=ON; fi
log=$(mktemp)
if ! emcmake cmake --preset web -DQUIB_WERROR="$werror" >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
cmake --build --preset web -j"$(nproc)"

site=build-web/site
echo "Built $site:$(cd "$site" && for f in *; do
  case "$f" in *.gz|*.br) continue ;; esac
  printf ' %s %s bytes' "$f" "$(stat -c %s "$f")"
  [ -f "$f.br" ] && printf ' (brotli %s, gzip %s)' "$(stat -c %s "$f.br")" "$(stat -c %s "$f.gz")"
  printf ','
done | sed 's/,$//')"

if [ "$serve" -eq 1 ]; then
  if ! tools/port-free.sh "$port"; then
    port_in_use
  fi
  # The site's own server (node, which the browser build needs anyway): it
  # sends the build's .br and .gz copies to browsers that take them.
  exec node web/serve.mjs "$site" "$port"
fi
