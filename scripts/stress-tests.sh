#!/usr/bin/env bash
# Runs the whole test suite again and again in random order while stress-ng
# keeps every core busy, to find tests that fail by chance (timing, load,
# order, shared state). Each run also gets another time zone and locale, so
# a test that depends on the machine's shows up too. Not part of CI.
#
# Usage: scripts/stress-tests.sh [RUNS] [CTEST ARGS...]      (default 20 runs)
#   MIVORA_STRESS_WORKERS  stress-ng CPU workers (default: one per core)
#   MIVORA_STRESS_NICE     their niceness (default 0; raise it on a machine
#                          shared with others)
#   MIVORA_BUILD_DIR       the test build (default build/)
# Every failure is reported with its run, time zone, locale and log; the
# script ends with the number of runs that passed, the longest streak of
# passing runs in a row, and fails when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
RUNS="${1:-20}"
shift || true
BUILD_DIR="${MIVORA_BUILD_DIR:-build}"
WORKERS="${MIVORA_STRESS_WORKERS:-$(nproc)}"
NICENESS="${MIVORA_STRESS_NICE:-0}"

scripts/install-deps.sh stress
MIVORA_BUILD_DIR="$BUILD_DIR" scripts/build.sh -DMIVORA_BUILD_TESTS=ON

LOGS="$(mktemp -d /tmp/mivora-stress.XXXXXX)"
STRESS_PID=""
cleanup() {
  if [ -n "$STRESS_PID" ]; then
    kill "$STRESS_PID" 2>/dev/null || true
    wait "$STRESS_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT

nice -n "$NICENESS" stress-ng --cpu "$WORKERS" --cpu-method all --quiet &
STRESS_PID=$!

# Zones far from each other and from UTC, with half hours and the date line.
ZONES=(UTC Pacific/Kiritimati America/St_Johns Asia/Kathmandu Pacific/Pago_Pago Europe/Prague America/Los_Angeles)
mapfile -t LOCALES < <(locale -a 2>/dev/null | grep -Ei '^(C|POSIX|C\.utf-?8|.*\.utf-?8)$' || true)
[ ${#LOCALES[@]} -gt 0 ] || LOCALES=(C.UTF-8)

export MIVORA_TEST_ROOT="$ROOT" MIVORA_TEST_BUILD_DIR="$ROOT/$BUILD_DIR"
passed=0
streak=0
best=0
failures=()
for run in $(seq "$RUNS"); do
  zone="${ZONES[$(((run - 1) % ${#ZONES[@]}))]}"
  locale_name="${LOCALES[$(((run - 1) % ${#LOCALES[@]}))]}"
  log="$LOGS/run-$run.log"
  start=$(date +%s)
  status=0
  TZ="$zone" LANG="$locale_name" LC_ALL="$locale_name" \
    dbus-run-session -- "$ROOT/scripts/in-test-session.sh" --schedule-random "$@" >"$log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    streak=$((streak + 1))
    [ "$streak" -le "$best" ] || best=$streak
    echo "run $run/$RUNS passed in ${seconds} s (TZ=$zone, LANG=$locale_name)"
  else
    streak=0
    failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true)
    [ -n "$failed" ] || failed="  (no test named; status $status)"
    echo "run $run/$RUNS FAILED in ${seconds} s (TZ=$zone, LANG=$locale_name), log $log:"
    echo "$failed"
    failures+=("run $run (TZ=$zone, LANG=$locale_name): $(echo "$failed" | sed -E 's/^\s+[0-9]+ - //' | tr '\n' ';')")
  fi
done

echo
echo "stress: $passed of $RUNS runs passed; longest streak $best in a row; logs in $LOGS"
for f in "${failures[@]}"; do echo "  failed: $f"; done
[ "$passed" -eq "$RUNS" ]
