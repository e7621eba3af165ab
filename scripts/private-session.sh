#!/usr/bin/env bash
# Runs one command in a session of its own: a new D-Bus session bus, HOME and
# the XDG folders (config, data, cache, runtime) in a throwaway folder, and an
# unlocked throwaway gnome-keyring on that bus. Everything goes away when the
# command ends. CTest starts every test program this way, so no two programs
# share a settings file, a data folder or a keychain item, whatever order or
# parallelism they run in; .ci/run starts the app this way for its start check.
# Usage: scripts/private-session.sh COMMAND [ARGS...]
# MIVORA_SESSION_RUNTIME_IN, when set, names the folder the runtime folder
# is made in instead (/dev/shm: a tmpfs, as a desktop's runtime folder is).
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  # The home and XDG folders come first: the bus passes its own environment
  # to every service it starts on demand (the accessibility bus, dconf, a
  # desktop's settings daemon), which must see the throwaway home, never the
  # caller's.
  SANDBOX="$(mktemp -d "${TMPDIR:-/tmp}/mivora-session.XXXXXX")"
  export HOME="$SANDBOX/home" XDG_CONFIG_HOME="$SANDBOX/config" XDG_DATA_HOME="$SANDBOX/data"
  export XDG_CACHE_HOME="$SANDBOX/cache" XDG_RUNTIME_DIR="$SANDBOX/runtime"
  if [ -n "${MIVORA_SESSION_RUNTIME_IN:-}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d "$MIVORA_SESSION_RUNTIME_IN/mivora-runtime.XXXXXX")"
    ln -s "$XDG_RUNTIME_DIR" "$SANDBOX/runtime-elsewhere"
  fi
  unset MIVORA_SESSION_RUNTIME_IN
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Nothing of the caller's own session may leak in.
  unset GNOME_KEYRING_CONTROL GNOME_KEYRING_PID SSH_AUTH_SOCK XDG_SESSION_ID
  export MIVORA_SESSION_SANDBOX="$SANDBOX"
  # In the background with the caller's stdin, so a TERM or INT from the
  # runner reaches the session at once; the folder goes when it has ended.
  dbus-run-session -- "$0" --inside "$@" <&0 &
  SESSION=$!
  # dbus-run-session passes no signal on: the session script inside is told
  # directly, ends its command and the keyring, and the bus goes with it.
  trap 'kill -TERM "$(cat "$SANDBOX/inside.pid" 2>/dev/null)" 2>/dev/null || kill -TERM "$SESSION" 2>/dev/null || true' TERM INT
  status=0
  while true; do
    wait "$SESSION" && status=0 || status=$?
    kill -0 "$SESSION" 2>/dev/null || break # a trapped signal interrupted the wait
  done
  if [ -L "$SANDBOX/runtime-elsewhere" ]; then rm -rf "$(readlink "$SANDBOX/runtime-elsewhere")"; fi
  rm -rf "$SANDBOX"
  exit "$status"
fi
shift

SANDBOX="$MIVORA_SESSION_SANDBOX"
unset MIVORA_SESSION_SANDBOX
echo "$$" >"$SANDBOX/inside.pid"
KEYRING_PID=""
CHILD=""
cleanup() {
  if [ -n "$CHILD" ]; then kill "$CHILD" 2>/dev/null || true; fi
  if [ -n "$KEYRING_PID" ]; then kill "$KEYRING_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
# A runner that gives up on the command (a timeout) ends it, not just us.
trap 'exit 143' TERM
trap 'exit 130' INT

# The keyring is unlocked with a throwaway password, so Secret Service calls
# succeed; its collection lives in this session's XDG_DATA_HOME.
eval "$(printf 'mivora-session\n' | gnome-keyring-daemon --unlock --components=secrets)"
KEYRING_PID="${GNOME_KEYRING_PID:-}"
export GNOME_KEYRING_CONTROL
# The command starts only once the keyring answers on the bus: a test that
# found no Secret Service would fail by chance on a loaded machine.
secrets_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 200); do
  secrets_owned && break
  sleep 0.1
done
if ! secrets_owned; then
  echo "private-session: gnome-keyring did not come up on the session bus" >&2
  exit 1
fi

# Run in the background so a TERM from the runner is handled at once; stdin
# stays the caller's (a background job would otherwise read /dev/null).
"$@" <&0 &
CHILD=$!
status=0
wait "$CHILD" || status=$?
CHILD=""
exit "$status"
