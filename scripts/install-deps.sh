#!/usr/bin/env bash
# Installs the Debian 12 packages Mivora needs.
#   scripts/install-deps.sh run     to build and run the app (scripts/run.sh)
#   scripts/install-deps.sh test    the above, and what the tests, the lint and
#                                   the benchmarks need (scripts/test.sh)
#   scripts/install-deps.sh stress  the above, and the load generator of
#                                   scripts/stress-tests.sh
# Test-only packages never come with `run`: some start services on install
# (dovecot-imapd starts an IMAP server), which a person who only runs the app
# must not get. Idempotent: only missing packages are installed.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
LEVEL="${1:-run}"

# Building and running the app.
RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  git  # the build number comes from the checkout; the terminal bridge tests run it in a scratch repository
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-websockets-dev qt6-multimedia-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qt-labs-platform qml6-module-qtmultimedia
  qt6-svg-dev  # the tray and card symbols are SVG pictures of our own
  qml6-module-qt-labs-folderlistmodel  # needed at run time: Qt Quick's own folder chooser (no platform dialog on Debian's Qt) lists folders with it
  qt6-translations-l10n  # needed at run time: Qt's own dialog buttons ("Cancel", "Open") in the language chosen in the app
  fonts-dejavu-core  # Czech letters and the ⌃⌥⇧⌘ glyphs in every window
  qcoro-qt6-dev libsodium-dev nlohmann-json3-dev libsimdjson-dev qtkeychain-qt6-dev libqrencode-dev
  gnome-keyring  # a Secret Service for the device keys and secrets where the desktop brings none
  bubblewrap  # the sandbox of every terminal command
  libical-dev tzdata  # calendars and reminders: the iCalendar files of the user's vdir folders
  libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev  # the voice shortcut's key grab on X11
  libtomlplusplus-dev  # reads Codex's config.toml: the variables its model providers name reach its runs
  libsamplerate0-dev  # the voice session resamples the microphone to 24 kHz and speech to the output rate
  xdg-utils  # "Pokračovat v …" asks xdg-mime whether an application takes codex:// or claude:// and opens it with xdg-open
  qt6-wayland  # the windows on a Wayland session (GNOME's default on Debian 12)
)

# Only for the tests, the lint and the benchmarks.
TEST_PACKAGES=(
  qt6-httpserver-dev  # the test relay and the fake HTTP services
  libgtest-dev libgmock-dev libbenchmark-dev
  lld  # links the test programs several times faster than the default linker
  clang-tidy-16  # scripts/lint.sh: the coroutine checks, new in clang-tidy 16
  clang-format-16  # formats what a contributor changes (CONTRIBUTING.md), to .clang-format
  dbus dbus-x11 xvfb libsecret-tools  # each test program's private session bus, keyring and display
  linux-perf  # bench/ui-figures.sh counts the idle app's wake-ups with perf stat
  zbar-tools  # a test reads the pairing QR code back with a real scanner
  wamerican  # scripts/check-names.py: the English word list a name's words are checked against
  python3  # the terminal bridge tests' interpreter (confinement holds it in) and the lint's helpers
  desktop-file-utils  # scripts/check-install.sh validates the installed desktop entry
  dovecot-imapd python3-aiosmtpd openssl  # real IMAP and SMTP servers for the direct mail tests, and their certificates
  khal  # a real calendar program reading and writing the same vdir, for the interop test and the benchmark
  xdotool  # the key-grab test presses the shortcut, and TestWindowManager clicks, on a virtual display
  pulseaudio pulseaudio-utils espeak-ng sox  # a private sound server, spoken input and a recorder for the sound test
  weston  # a headless Wayland compositor to run the windows under
  xfwm4  # a real X11 window manager: where the windows land once framed (TestWindowManager)
  openbox  # a second window manager, which places a window shown again by what it asks (TestWindowManagerOpenbox)
)

# Only for scripts/stress-tests.sh.
STRESS_PACKAGES=(
  stress-ng  # loads every core while the suite runs again and again
)

case "$LEVEL" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  stress) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${STRESS_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 run|test|stress" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The real coding agents, for TestRealAgents (it skips without them), pinned
# so that a new release cannot change what the test shows. npm comes from
# Debian where no Node.js with npm is installed yet.
AGENT_PACKAGES=(@anthropic-ai/claude-code@2.1.348 @openai/codex@0.177.3)
if [ "$LEVEL" != "run" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends nodejs npm
  fi
  if [ "$(claude --version 2>/dev/null | head -n 1)" != "2.1.348 (Claude Code)" ] \
    || [ "$(codex --version 2>/dev/null | head -n 1)" != "codex-cli 0.177.3" ]; then
    $SUDO npm install -g --no-fund --no-audit "${AGENT_PACKAGES[@]}"
  fi
fi
# khal sorts and formats through the C library's locale; the interop test and
# the benchmark run it in Czech, which minimal systems do not ship.
if [ "$LEVEL" != "run" ] && ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
  $SUDO localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
fi
