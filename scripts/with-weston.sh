#!/usr/bin/env bash
# Runs a command as a client of a private headless Weston (a Wayland
# compositor drawing into memory), then stops it. The command sees only the
# compositor's socket in a runtime folder of its own: no X display. Weston
# runs with --debug so that weston-screenshooter may take a picture of the
# whole screen. Exits 77 (skipped) where Weston is not installed.
# Usage: scripts/with-weston.sh COMMAND [ARGS...]
set -euo pipefail
if ! command -v weston >/dev/null; then
  echo "with-weston: weston is not installed" >&2
  exit 77
fi
DIR="$(mktemp -d /tmp/mivora-weston.XXXXXX)"
chmod 700 "$DIR"
WESTON_PID=""
cleanup() {
  if [ -n "$WESTON_PID" ]; then
    kill "$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$DIR"
SOCKET="wayland-mivora"
weston --backend=headless-backend.so --use-pixman --debug --no-config --idle-time=0 \
  --socket="$SOCKET" --width=1280 --height=800 >"$DIR/weston.log" 2>&1 &
WESTON_PID=$!
for _ in $(seq 1 200); do
  [ -S "$DIR/$SOCKET" ] && break
  if ! kill -0 "$WESTON_PID" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ ! -S "$DIR/$SOCKET" ]; then
  echo "with-weston: Weston did not start:" >&2
  cat "$DIR/weston.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$SOCKET"
export QT_QPA_PLATFORM=wayland
# A headless Weston has no seat (no keyboard, no pointer); Qt 6.4's Wayland
# text input then dereferences the missing seat as the first text field is
# made. Every desktop session has a seat; here the client-side input
# context is asked for instead, which does not exist, so there is none.
export QT_IM_MODULE=none
unset DISPLAY
status=0
"$@" || status=$?
exit "$status"
