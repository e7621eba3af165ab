#!/usr/bin/env bash
# Installs the build into a throwaway prefix, as `cmake --install` does for a
# user, and checks what the desktop needs from it: the program (answering
# --version without a display), a desktop entry that desktop-file-validate
# accepts and that runs the installed program, the app icon and the tray's
# symbolic icons in the hicolor theme.
set -euo pipefail
BUILD_DIR="${1:?usage: check-install.sh <build dir>}"
PREFIX="$(mktemp -d /tmp/mivora-install.XXXXXX)"
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null
fail() { echo "check-install: $*" >&2; exit 1; }
ENTRY="$PREFIX/share/applications/app.mivora.Mivora.desktop"
[ -x "$PREFIX/bin/mivora" ] || fail "bin/mivora is missing"
[ -x "$PREFIX/libexec/mivora/mivora-agent-reaper" ] || fail "the agents' reaper is missing"
[ -f "$ENTRY" ] || fail "the desktop entry is missing"
desktop-file-validate "$ENTRY" || fail "desktop-file-validate refuses $ENTRY"
grep -q '^Icon=app.mivora.Mivora$' "$ENTRY" || fail "the entry names no icon"
grep -qx "Exec=$PREFIX/bin/mivora" "$ENTRY" || fail "the entry does not run the installed program"
ICONS="$PREFIX/share/icons/hicolor/scalable"
[ -f "$ICONS/apps/app.mivora.Mivora.svg" ] || fail "the app icon is missing"
for state in ready connecting offline busy problem; do
  [ -f "$ICONS/status/app.mivora.Mivora-$state-symbolic.svg" ] || fail "the tray symbol $state is missing"
done
VERSION="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$PREFIX/bin/mivora" --version)" \
  || fail "mivora --version fails without a display"
case "$VERSION" in Mivora\ *) ;; *) fail "unexpected version line: $VERSION" ;; esac
echo "check-install: ok ($VERSION)"
