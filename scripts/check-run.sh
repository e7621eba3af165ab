#!/usr/bin/env bash
# Checks the README's run command as CI runs it: `scripts/run.sh --headless`
# in a private session (throwaway home, D-Bus session and unlocked keyring)
# must start, say how to pair, and keep running until it is stopped; SIGTERM
# must then end it normally. Fails with the app's output otherwise.
# MIVORA_RUN_CHECK_TIMEOUT bounds the wait for the pairing hint in seconds
# (default 1800: on a fresh clone run.sh builds the app first).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" != "--inside" ]; then
  exec "$ROOT/scripts/private-session.sh" "$0" --inside
fi

LIMIT="${MIVORA_RUN_CHECK_TIMEOUT:-1800}"
ALIVE_SECONDS=5
LOG="$XDG_RUNTIME_DIR/run.log"
START=$(date +%s)
APP=""
cleanup() {
  if [ -n "$APP" ]; then kill "$APP" 2>/dev/null || true; fi
}
trap cleanup EXIT
fail() {
  echo "check-run: $1; the output of scripts/run.sh --headless:" >&2
  cat "$LOG" >&2
  exit 1
}

# run.sh ends in exec, so this process becomes the app itself.
"$ROOT/scripts/run.sh" --headless >"$LOG" 2>&1 </dev/null &
APP=$!
# The advice names this script as it was started, which pairs from the build
# tree (`mivora` alone is on the search path only once installed).
until grep -qE "scripts/run\.sh'? --headless --pair" "$LOG"; do
  kill -0 "$APP" 2>/dev/null || { wait "$APP" || true; APP=""; fail "it ended before saying how to pair"; }
  [ $(($(date +%s) - START)) -lt "$LIMIT" ] || fail "no pairing hint after $LIMIT s"
  sleep 0.2
done
SAID=$(date +%s)
sleep "$ALIVE_SECONDS"
kill -0 "$APP" 2>/dev/null || { wait "$APP" || true; APP=""; fail "it ended by itself within $ALIVE_SECONDS s"; }
kill -TERM "$APP"
status=0
for _ in $(seq 100); do
  kill -0 "$APP" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$APP" 2>/dev/null && fail "it did not end within 20 s of SIGTERM"
wait "$APP" || status=$?
APP=""
[ "$status" -eq 0 ] || fail "it ended with status $status after SIGTERM"
echo "check-run: scripts/run.sh --headless said how to pair after $((SAID - START)) s, ran until stopped and ended normally"
