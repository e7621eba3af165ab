#!/usr/bin/env bash
# Runs inside scripts/private-session.sh. A service that the session bus
# starts on demand must see the session's throwaway home and XDG folders,
# never the caller's: the bus passes its own environment on to it.
set -euo pipefail
report="$XDG_RUNTIME_DIR/probe-report"
probe="$XDG_RUNTIME_DIR/probe.sh"
services="$XDG_DATA_HOME/dbus-1/services"
name=app.mivora.test.HomeProbe

cat >"$probe" <<PROBE
#!/bin/sh
printf '%s\n%s\n%s\n%s\n' "\$HOME" "\$XDG_CONFIG_HOME" "\$XDG_DATA_HOME" "\$XDG_RUNTIME_DIR" >"$report.tmp"
mv "$report.tmp" "$report"
PROBE
chmod +x "$probe"
mkdir -p "$services"
printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$name" "$probe" >"$services/$name.service"

bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"; }
bus org.freedesktop.DBus.ReloadConfig >/dev/null
# The probe never takes its name, so the start itself never succeeds: what it
# wrote counts, and the request is not waited for.
bus --reply-timeout=10000 org.freedesktop.DBus.StartServiceByName "string:$name" uint32:0 >/dev/null 2>&1 &
starter=$!
trap 'kill "$starter" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$report" ] && break
  sleep 0.1
done
if [ ! -s "$report" ]; then
  echo "FAIL: the session bus did not start a service from the session's own data folder" >&2
  exit 1
fi
expected="$(printf '%s\n%s\n%s\n%s' "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR")"
if [ "$(cat "$report")" != "$expected" ]; then
  echo "FAIL: a bus-started service saw another home:" >&2
  cat "$report" >&2
  exit 1
fi
echo "1 passed, 0 failed"
