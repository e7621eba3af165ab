#!/usr/bin/env bash
# Runs inside dbus-run-session: a throwaway home and keyring, then CTest.
# CTest in turn starts every test program in a private session of its own
# (scripts/private-session.sh); this outer one only keeps anything else the
# run does away from the user's home and keyring.
set -euo pipefail
SANDBOX="$(mktemp -d /tmp/mivora-test.XXXXXX)"
KEYRING_PID=""
cleanup() {
  if [ -n "$KEYRING_PID" ]; then kill "$KEYRING_PID" 2>/dev/null || true; fi
  rm -rf "$SANDBOX"
}
trap cleanup EXIT
export HOME="$SANDBOX/home" XDG_CONFIG_HOME="$SANDBOX/config" XDG_DATA_HOME="$SANDBOX/data"
export XDG_CACHE_HOME="$SANDBOX/cache" XDG_RUNTIME_DIR="$SANDBOX/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# Programs built with the sanitizers (MIVORA_SANITIZE=1) skip the leaks
# inside Qt we cannot fix; other programs ignore this.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The keyring is unlocked with a throwaway password so Secret Service calls succeed.
eval "$(printf 'mivora-test\n' | gnome-keyring-daemon --unlock --components=secrets)"
KEYRING_PID="${GNOME_KEYRING_PID:-}"
export GNOME_KEYRING_CONTROL
cd "$MIVORA_TEST_BUILD_DIR"
# Most test programs spend their time waiting on their peers, so a machine
# with few cores still runs four at once.
cores="$(nproc)"
ctest --output-on-failure --parallel "$((cores < 4 ? 4 : cores))" "$@"
