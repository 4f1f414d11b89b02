#!/usr/bin/env bash
# port-free.sh PORT: exit 0 when nothing on this machine answers on
# 127.0.0.1:PORT, 1 when a server does. Needs nothing but bash: it tries to
# connect through bash's /dev/tcp, which a closed port refuses at once.
set -uo pipefail
port=${1:-}
case "$port" in
  '' | *[!0-9]*) echo "usage: $0 PORT" >&2; exit 2 ;;
esac
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  exit 1
fi
exit 0
