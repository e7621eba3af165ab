#!/usr/bin/env bash
# Fresh Debian 12 machine: install what the app needs, build the app alone
# and start it. Arguments go to the app (for example --headless).
# A build folder that does not exist yet is configured without the tests and
# the benchmarks, so none of their packages are needed. An existing one (the
# tests' build of scripts/test.sh) keeps its configuration, and only the app
# is brought up to date in it: its compiled objects are reused, and the test
# build is not reconfigured under the other script's feet.
set -euo pipefail
# The app names this script, as it was typed here, in the advice it prints
# (`scripts/run.sh --headless --pair`): its own program is on the search
# path only once installed.
export MIVORA_STARTED_AS="$0"
cd "$(dirname "$0")/.."
BUILD_DIR="${MIVORA_BUILD_DIR:-build}"
scripts/install-deps.sh run
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target mivora
else
  MIVORA_BUILD_DIR="$BUILD_DIR" MIVORA_BUILD_TARGET=mivora scripts/build.sh \
    -DMIVORA_BUILD_TESTS=OFF -DMIVORA_BUILD_BENCH=OFF
fi
exec "$BUILD_DIR/Mivora/app/mivora" "$@"
