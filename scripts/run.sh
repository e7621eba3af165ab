#!/usr/bin/env bash
# Fresh Debian 12 machine: install what is needed, build, and start Mivora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
MIVORA_BUILD_DIR="${MIVORA_BUILD_DIR:-build}" scripts/build.sh -DMIVORA_BUILD_BENCH=OFF
exec "${MIVORA_BUILD_DIR:-build}/Mivora/mivora" "$@"
