# Sourced by test.sh and bench/run-all.sh. quib_private_xvfb: when no display
# is set, starts a private Xvfb, exports DISPLAY and stops the server when the
# script exits. The server picks a free display number itself (-displayfd),
# so two runs started at the same moment never end up sharing one.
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
  local number_file
  number_file=$(mktemp /tmp/quib-xvfb-XXXXXX)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension GLX \
    3>"$number_file" >"$number_file.log" 2>&1 &
  QUIB_XVFB_PID=$!
  trap quib_stop_xvfb EXIT
  # Xvfb writes its display number and a line feed once it accepts clients.
  local n=""
  for _ in $(seq 1 300); do
    if [ "$(wc -l <"$number_file")" -ge 1 ]; then
      n=$(head -n 1 "$number_file")
      break
    fi
    kill -0 "$QUIB_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$n" ]; then
    echo "Xvfb did not start (see $number_file.log)"
    return 1
  fi
  rm -f "$number_file.log"
  export DISPLAY=":$n"
}
