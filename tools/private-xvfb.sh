# Sourced by test.sh and bench/run-all.sh. quib_private_xvfb: when no display
# is set, starts a private Xvfb on a display number from 90 up, exports DISPLAY
# and stops the server when the script exits. Two runs started at the same
# moment may try the same number; the server's lock file names the one that
# got it, and the other tries the next number. (The tests' own servers pick
# low numbers with -displayfd, so they never meet this one.) -noreset: by
# default Xvfb resets whenever its last client leaves and drops connections
# that arrive meanwhile; with the tests' processes coming and going, one of
# them then finds no X server and SDL falls back to a driver without GLX.
QUIB_XVFB_PID=""

quib_stop_xvfb() {
  if [ -n "$QUIB_XVFB_PID" ]; then
    kill "$QUIB_XVFB_PID" 2>/dev/null || true
    wait "$QUIB_XVFB_PID" 2>/dev/null || true
    QUIB_XVFB_PID=""
  fi
}

quib_private_xvfb() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  trap quib_stop_xvfb EXIT
  local n owner
  for n in $(seq 90 190); do
    if [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; then
      continue
    fi
    Xvfb ":${n}" -noreset -screen 0 1280x1024x24 -nolisten tcp +extension GLX \
      >"/tmp/quib-xvfb-${n}.log" 2>&1 &
    QUIB_XVFB_PID=$!
    # Wait until the server answers, or our process gives up.
    for _ in $(seq 1 100); do
      kill -0 "$QUIB_XVFB_PID" 2>/dev/null || break
      if DISPLAY=":${n}" xdpyinfo >/dev/null 2>&1; then break; fi
      sleep 0.1
    done
    owner=$(tr -dc '0-9' <"/tmp/.X${n}-lock" 2>/dev/null || true)
    if [ "$owner" = "$QUIB_XVFB_PID" ] && kill -0 "$QUIB_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":${n}"
      return 0
    fi
    quib_stop_xvfb
  done
  echo "Xvfb did not start"
  return 1
}
