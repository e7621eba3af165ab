#!/usr/bin/env bash
# Installs every Debian 12 package Mivora needs to build, run and test.
# Idempotent: apt-get skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-websockets-dev qt6-multimedia-dev
  qt6-httpserver-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qt-labs-platform qml6-module-qtmultimedia
  qt6-svg-dev  # the tray and card symbols are SVG pictures of our own
  qml6-module-qt-labs-folderlistmodel  # needed at run time: Qt Quick's own folder chooser (no platform dialog on Debian's Qt) lists folders with it
  qt6-translations-l10n  # needed at run time: Qt's own dialog buttons ("Cancel", "Open") in the language chosen in the app
  desktop-file-utils  # tests only: scripts/check-install.sh validates the installed desktop entry
  fonts-dejavu-core  # Czech letters and the ⌃⌥⇧⌘ glyphs in every window
  qcoro-qt6-dev libsodium-dev nlohmann-json3-dev libsimdjson-dev qtkeychain-qt6-dev libqrencode-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-tidy-16  # scripts/lint.sh: the coroutine checks, new in clang-tidy 16
  gnome-keyring dbus dbus-x11 xvfb libsecret-tools
  linux-perf  # bench/ui-figures.sh counts the idle app's wake-ups with perf stat
  zbar-tools  # a test reads the pairing QR code back with a real scanner
  git  # the terminal bridge tests run git in a scratch repository
  python3  # ... and an interpreter, to show confinement holds it in
  bubblewrap  # the sandbox of every terminal command
  xdg-utils  # "Pokračovat v …" asks xdg-mime whether an application takes codex:// or claude:// and opens it with xdg-open
  dovecot-imapd python3-aiosmtpd openssl  # real IMAP and SMTP servers for the direct mail tests, and their certificates
  libical-dev tzdata  # calendars and reminders: the iCalendar files of the user's vdir folders
  khal  # a real calendar program reading and writing the same vdir, for the interop test and the benchmark
  libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev  # the voice shortcut's key grab on X11
  xdotool  # the key-grab test presses the shortcut on a virtual display
  libsamplerate0-dev  # the voice session resamples the microphone to 24 kHz and speech to the output rate
  pulseaudio pulseaudio-utils espeak-ng sox  # a private sound server, spoken input and a recorder for the sound test
  qt6-wayland  # run time: the windows on a Wayland session (GNOME's default on Debian 12)
  weston  # test only: a headless Wayland compositor to run the windows under
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# khal sorts and formats through the C library's locale; the interop test and
# the benchmark run it in Czech, which minimal systems do not ship.
if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
  $SUDO localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
fi
