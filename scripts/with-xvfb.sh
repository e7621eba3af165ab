#!/usr/bin/env bash
# Runs a command against a private Xvfb display, then stops the server.
# Xvfb picks a free display number itself and reports it (-displayfd), so
# parallel runs never race for one; it listens only on its local socket.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -euo pipefail
DIR="$(mktemp -d /tmp/mivora-xvfb.XXXXXX)"
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT
mkfifo "$DIR/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$DIR/display" 2>"$DIR/xvfb.log" &
XVFB_PID=$!
if ! read -r -t 20 NUMBER <"$DIR/display" || [ -z "$NUMBER" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$DIR/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$NUMBER"
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
