#!/usr/bin/env bash
# Builds the libFuzzer targets (cmake preset "fuzz", in build-fuzz/) and runs
# each one for a bounded time on a scratch copy of its seed corpus, so the
# committed corpus never grows. Prints each target's execution count and exits
# non-zero when a target crashes, leaks, hangs or trips a sanitizer; the
# crashing input is then kept under build-fuzz/fuzz-runs/.
#   tools/run-fuzz.sh [seconds per target]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [seconds per target]" >&2; exit 2 ;;
esac

# QUIB_WERROR=1 (CI) builds with warnings as errors, as test.sh does.
werror=OFF
if [ "${QUIB_WERROR:-0}" = 1 ]; then werror=ON; fi
cmake --preset fuzz -DQUIB_WERROR="$werror" >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

targets=(quib_loader quib_loader_large font_scan)
# Per target: quib_loader_large builds files of up to 1 MiB from inputs of a
# few kilobytes, and must load and check each within the memory limit (the
# loader keeps at most about 34 bytes per byte of its file, so a fault that
# asks for gigabytes stops it); such a file takes longer to load.
declare -A options=(
  [quib_loader]="-timeout=10 -rss_limit_mb=2048"
  [quib_loader_large]="-timeout=30 -rss_limit_mb=1024 -malloc_limit_mb=512 -max_len=4096"
  [font_scan]="-timeout=10 -rss_limit_mb=2048"
)
runs="build-fuzz/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"

# The targets run side by side, one process each, so the stage takes about
# `seconds` in all.
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$runs/$t/corpus" "$runs/$t/artifacts"
  cp tests/fuzz/corpus/"$t"/* "$runs/$t/corpus/"
  dict=()
  if [ -f "tests/fuzz/$t.dict" ]; then
    dict=(-dict="tests/fuzz/$t.dict")
  fi
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "build-fuzz/tests/fuzz/fuzz_$t" \
      -max_total_time="$seconds" ${options[$t]} -print_final_stats=1 \
      -artifact_prefix="$PWD/$runs/$t/artifacts/" "${dict[@]}" \
      "$runs/$t/corpus" >"$runs/$t/log.txt" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$t/log.txt" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz_$t: ${execs:-?} executions in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz_$t: FAILED (exit $rc) after ${execs:-?} executions; log: $runs/$t/log.txt"
    grep -E 'ERROR:|SUMMARY:|runtime error|Test unit written' "$runs/$t/log.txt" | head -n 20 || true
    ls "$runs/$t/artifacts/" 2>/dev/null || true
  fi
done
exit "$status"
