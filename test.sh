#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# headless: without a display it starts a private Xvfb and stops it at the end.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh

XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # Pick a display number nobody uses and start a server on it.
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp +extension GLX >/tmp/quib-xvfb-${n}.log 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":${n}"
      break
    fi
  done
  # Wait until the server answers.
  for _ in $(seq 1 50); do
    if xdpyinfo >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start"; exit 1; }
fi

jobs=$(nproc)
stage_start=$SECONDS
stage() {
  echo "== $* (at $((SECONDS - stage_start)) s)"
}

stage "Build and test (default preset)"
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

stage "Build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

stage "Fuzz each libFuzzer target for a bounded time"
./tools/run-fuzz.sh "${QUIB_FUZZ_SECONDS:-60}"

stage "Browser build and its tests in headless chromium"
./web.sh --no-serve
node web/test/browser-test.mjs build-web/site tests/golden build-web/test-output

stage "All passed"
