#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# headless: without a display it starts a private Xvfb and stops it at the end.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh

# shellcheck source=tools/private-xvfb.sh
. ./tools/private-xvfb.sh
quib_private_xvfb

# QUIB_WERROR=1 (set by .ci/run) builds every preset with warnings as errors;
# without it each preset is configured with them off again, so a tree that
# CI once built goes back to plain warnings.
werror=OFF
if [ "${QUIB_WERROR:-0}" = 1 ]; then werror=ON; fi

jobs=$(nproc)
stage_start=$SECONDS
stage() {
  echo "== $* (at $((SECONDS - stage_start)) s)"
}

stage "Build and test (default preset)"
cmake --preset default -DQUIB_WERROR="$werror" >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

stage "Build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan -DQUIB_WERROR="$werror" >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

stage "Fuzz each libFuzzer target for a bounded time"
./tools/run-fuzz.sh "${QUIB_FUZZ_SECONDS:-60}"

stage "Browser build and its tests in headless chromium"
./web.sh --no-serve
node web/test/browser-test.mjs build-web/site tests/golden build-web/test-output

stage "All passed"
