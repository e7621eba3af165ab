#!/usr/bin/env bash
# Fresh Debian 12 machine: install what is needed, build, and run the whole
# test suite headless. Every test program runs in a private session of its own
# (scripts/private-session.sh): its own D-Bus session bus, unlocked throwaway
# gnome-keyring, and HOME and XDG folders in a temporary folder, so no test
# touches the user's settings, keyring or files, nor another test's.
# MIVORA_SANITIZE=1 builds with ASan+UBSan into build-asan/. After the build,
# scripts/lint.sh runs clang-tidy's coroutine checks over our sources.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
scripts/install-deps.sh test
# Line tables only: enough for a backtrace, while full debug information took
# a good part of the build's time and its links.
LINE_TABLES=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1")
if [ "${MIVORA_SANITIZE:-0}" = "1" ]; then
  BUILD_DIR="${MIVORA_BUILD_DIR:-build-asan}"
  MIVORA_BUILD_DIR="$BUILD_DIR" scripts/build.sh -DMIVORA_SANITIZE=ON -DMIVORA_BUILD_TESTS=ON -DMIVORA_BUILD_BENCH=OFF
else
  BUILD_DIR="${MIVORA_BUILD_DIR:-build}"
  # Tests on, also in a folder that scripts/run.sh configured without them.
  MIVORA_BUILD_DIR="$BUILD_DIR" scripts/build.sh -DMIVORA_BUILD_TESTS=ON "${LINE_TABLES[@]}"
fi
# The coroutine rules the compiler cannot check, over the fresh compile database.
MIVORA_BUILD_DIR="$BUILD_DIR" scripts/lint.sh
export MIVORA_TEST_ROOT="$ROOT" MIVORA_TEST_BUILD_DIR="$ROOT/$BUILD_DIR"
status=0
dbus-run-session -- "$ROOT/scripts/in-test-session.sh" "$@" || status=$?
# The agents' starts once more in a Debug build (build-debug/), unless the
# sanitizer build above is one already: what runs in the app's child
# between fork and exec shares Qt's small child stack, and only unoptimised
# code shows when it takes more than that.
if [ "${MIVORA_SANITIZE:-0}" != "1" ] && [ "$#" -eq 0 ]; then
  DEBUG_DIR="${MIVORA_DEBUG_BUILD_DIR:-build-debug}"
  cmake -S . -B "$DEBUG_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIVORA_BUILD_TESTS=ON -DMIVORA_BUILD_BENCH=OFF "${LINE_TABLES[@]}"
  cmake --build "$DEBUG_DIR" --parallel "$(nproc)" --target TestAgentRunner TestAgentReaper proc-helper
  MIVORA_TEST_BUILD_DIR="$ROOT/$DEBUG_DIR" dbus-run-session -- "$ROOT/scripts/in-test-session.sh" \
    -R '^(TestAgentRunner|TestAgentReaper)$' || status=$?
fi
exit "$status"
