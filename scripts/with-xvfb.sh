#!/usr/bin/env bash
# Runs a command against a private Xvfb display, then stops the server.
# Xvfb picks a free display number itself and reports it (-displayfd), so
# parallel runs never race for one; it listens only on its local socket.
# MIVORA_XVFB_SCREEN sets the screen (default 1280x800x24); MIVORA_XVFB_WM
# names a window manager to run on it (a command line, e.g. "xfwm4
# --compositor=off"), stopped with the server; the command waits for it to
# announce itself where it needs it.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -euo pipefail
DIR="$(mktemp -d /tmp/mivora-xvfb.XXXXXX)"
XVFB_PID=""
WM_PID=""
cleanup() {
  if [ -n "$WM_PID" ]; then
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT
mkfifo "$DIR/display"
Xvfb -displayfd 3 -screen 0 "${MIVORA_XVFB_SCREEN:-1280x800x24}" -nolisten tcp 3>"$DIR/display" 2>"$DIR/xvfb.log" &
XVFB_PID=$!
if ! read -r -t 20 NUMBER <"$DIR/display" || [ -z "$NUMBER" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$DIR/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$NUMBER"
unset WAYLAND_DISPLAY
if [ -n "${MIVORA_XVFB_WM:-}" ]; then
  # Word-split on purpose: the variable is a command line.
  # shellcheck disable=SC2086
  NO_AT_BRIDGE=1 $MIVORA_XVFB_WM >"$DIR/wm.log" 2>&1 &
  WM_PID=$!
fi
status=0
"$@" || status=$?
exit "$status"
