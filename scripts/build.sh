#!/usr/bin/env bash
# Configures and builds into build/ (or $MIVORA_BUILD_DIR). Extra arguments go
# to cmake. MIVORA_BUILD_TARGET builds that target alone (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${MIVORA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
if [ -n "${MIVORA_BUILD_TARGET:-}" ]; then
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "$MIVORA_BUILD_TARGET"
else
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
fi
