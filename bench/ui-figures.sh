#!/usr/bin/env bash
# Figures of the desktop app as a person runs it, unpaired (an unpaired app
# has no link and so no link ping):
#  - wake-ups while idle for IDLE seconds (default 60) with every window
#    closed and the icon in the tray, and the same with --headless: context
#    switches of all the app's threads and its poll/ppoll/epoll/futex calls,
#    counted by perf over the idle span (no tracer slowing the app down);
#  - resident size (VmRSS) with the window closed, then with the main window
#    open (asked for over D-Bus, as a second start does), and the time from
#    that request to the window's first frame;
#  - start to first frame of the main window when there is no tray (the
#    window then opens at once), RUNS times (default 5).
# Everything runs in a private D-Bus session with an unlocked throwaway
# keyring, HOME and XDG folders in a temporary folder, and a private Xvfb;
# the tray host is tests' fake StatusNotifierWatcher (mivora-fake-tray-host).
# Usage: bench/ui-figures.sh [IDLE_SECONDS] [RUNS]   (after scripts/build.sh)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${MIVORA_BUILD_DIR:-$ROOT/build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
IDLE="${1:-60}"
RUNS="${2:-5}"
APP="$BUILD/Mivora/app/mivora"
HOST="$BUILD/tests/mivora-fake-tray-host"
for f in "$APP" "$HOST"; do
  [ -x "$f" ] || { echo "ui-figures: $f is missing; build first" >&2; exit 1; }
done

if [ -z "${MIVORA_FIGURES_INSIDE:-}" ]; then
  export MIVORA_FIGURES_INSIDE=1
  exec dbus-run-session -- "$ROOT/scripts/with-xvfb.sh" "$0" "$@"
fi

SANDBOX="$(mktemp -d /tmp/mivora-figures.XXXXXX)"
PIDS=()
KEYRING_PID=""
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$KEYRING_PID" ]; then kill "$KEYRING_PID" 2>/dev/null || true; fi
  rm -rf "$SANDBOX"
}
trap cleanup EXIT
export HOME="$SANDBOX/home" XDG_CONFIG_HOME="$SANDBOX/config" XDG_DATA_HOME="$SANDBOX/data"
export XDG_CACHE_HOME="$SANDBOX/cache" XDG_RUNTIME_DIR="$SANDBOX/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
eval "$(printf 'mivora-figures\n' | gnome-keyring-daemon --unlock --components=secrets)"
KEYRING_PID="${GNOME_KEYRING_PID:-}"
export GNOME_KEYRING_CONTROL

now_ms() { date +%s%3N; }

name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    "string:$1" 2>/dev/null | grep -q "boolean true"
}

name_free() { ! name_owned "$1"; }

# wait_for SECONDS COMMAND...: polls the command every 50 ms.
wait_for() {
  local limit=$(( $1 * 20 )); shift
  for ((i = 0; i < limit; i++)); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }

# Starts the app in the background with its output in $SANDBOX/$1.log; sets APP_PID.
start_app() {
  local log="$SANDBOX/$1.log"; shift
  "$APP" "$@" >"$log" 2>&1 &
  APP_PID=$!
  PIDS+=("$APP_PID")
}

stop_app() {
  kill -TERM "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
}

first_frame_line() { grep -m1 "first frame" "$SANDBOX/$1.log" 2>/dev/null; }

# Per thread: id, name and context switches so far, from /proc. Every
# wake-up of a sleeping thread is one switch.
thread_switches() {
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" \
      "$(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$t/status")"
  done 2>/dev/null
}

# idle_figures LABEL: counts over IDLE seconds of the running app.
idle_figures() {
  local out="$SANDBOX/perf.txt"
  thread_switches "$APP_PID" >"$SANDBOX/threads-before.txt"
  perf stat -x, -o "$out" -p "$APP_PID" \
    -e context-switches,syscalls:sys_enter_poll,syscalls:sys_enter_ppoll \
    -e syscalls:sys_enter_epoll_wait,syscalls:sys_enter_epoll_pwait,syscalls:sys_enter_futex \
    -- sleep "$IDLE" >/dev/null 2>&1 || true
  thread_switches "$APP_PID" >"$SANDBOX/threads-after.txt"
  echo "  $1, idle ${IDLE} s, $(ls /proc/"$APP_PID"/task | wc -l) threads:"
  # A thread that ended during the span (Qt's pool threads end when idle
  # for 30 s) is left out; one that started counts whole.
  awk -v s="$IDLE" 'NR == FNR { b[$1] = $3; next }
      { d = $3 - ($1 in b ? b[$1] : 0); n += d; by[$2] += d; delete b[$1] }
      END { printf "    %-34s %8d  (%.2f/s)\n", "wake-ups (/proc context switches)", n, n / s
            for (k in by) printf "      thread %-20s %d\n", k, by[k]
            e = 0; for (k in b) e++; if (e) printf "      (%d thread(s) ended during the span)\n", e }' \
    "$SANDBOX/threads-before.txt" "$SANDBOX/threads-after.txt"
  # perf says <not counted> for an event whose threads never ran.
  awk -F, -v s="$IDLE" '$3 != "" && $1 !~ /^#/ {
      v = ($1 ~ /^[0-9]/) ? $1 : 0
      printf "    %-34s %8d  (%.2f/s)\n", "perf " $3, v, v / s }' "$out"
}

echo "Mivora UI figures, $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, display $DISPLAY"
echo "app: $APP (unpaired)"

# 1. Tray: the fake host first, so Qt publishes the icon over D-Bus.
"$HOST" >"$SANDBOX/host.log" 2>&1 &
HOST_PID=$!
PIDS+=("$HOST_PID")
wait_for 10 name_owned org.kde.StatusNotifierWatcher || { echo "tray host did not start" >&2; exit 1; }

echo
echo "With the tray icon, every window closed:"
MIVORA_MERIT_START=1 start_app tray
wait_for 20 name_owned app.mivora.Mivora || { echo "app did not start" >&2; cat "$SANDBOX/tray.log" >&2; exit 1; }
tray_items() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems |
    grep -c 'string "' || true
}
tray_registered() { [ "$(tray_items)" -gt 0 ]; }
wait_for 10 tray_registered || true
echo "  tray items registered with the host: $(tray_items)"
sleep 5
echo "  VmRSS 5 s after start, window closed: $(mb "$(rss_kb "$APP_PID")")"
idle_figures "tray, window closed"
echo "  VmRSS after the idle span: $(mb "$(rss_kb "$APP_PID")")"

# An unpaired app opens its window at start, tray or not: its frame is then
# no answer to the request below.
opened_at_start=""
if first_frame_line tray >/dev/null; then
  opened_at_start=1
  echo "  (the window opened at start, as it does unpaired: the figures above are with it open)"
fi
request="$(now_ms)"
# With --print-reply dbus-send waits for the answer and exits non-zero on an
# error reply (an unknown method, the app gone), so a failed request stops
# the figures instead of reading as "no frame".
if ! dbus-send --session --print-reply --dest=app.mivora.Mivora /app/mivora/Mivora \
  app.mivora.Mivora.ShowWindow >/dev/null; then
  echo "ui-figures: the app refused the request to show its window" >&2
  cat "$SANDBOX/tray.log" >&2
  exit 1
fi
if [ -n "$opened_at_start" ]; then
  echo "  main window asked for over D-Bus: answered; already open, so no time to first frame"
elif wait_for 30 first_frame_line tray >/dev/null; then
  frame="$(first_frame_line tray | sed -E 's/.* at ([0-9]+) ms since the epoch.*/\1/')"
  echo "  main window asked for over D-Bus: first frame after $((frame - request)) ms"
else
  echo "  main window asked for over D-Bus: no frame within 30 s"
fi
sleep 5
echo "  VmRSS 5 s after the window opened: $(mb "$(rss_kb "$APP_PID")")"
stop_app
kill "$HOST_PID" 2>/dev/null || true
wait "$HOST_PID" 2>/dev/null || true

# 2. Headless.
echo
echo "--headless:"
start_app headless --headless
wait_for 20 name_owned app.mivora.Mivora || { echo "headless app did not start" >&2; cat "$SANDBOX/headless.log" >&2; exit 1; }
sleep 5
echo "  VmRSS 5 s after start: $(mb "$(rss_kb "$APP_PID")")"
idle_figures "headless"
stop_app

# 3. No tray (no host, and Xvfb has no X tray): the window opens at start.
echo
echo "Start to first frame of the main window, no tray, $RUNS runs:"
since_exec=()
since_main=()
for ((run = 1; run <= RUNS; run++)); do
  wait_for 10 name_free app.mivora.Mivora || true
  start="$(now_ms)"
  MIVORA_MERIT_START=1 start_app "start$run"
  if wait_for 30 first_frame_line "start$run" >/dev/null; then
    line="$(first_frame_line "start$run")"
    main_ms="$(sed -E 's/.*first frame ([0-9]+) ms after main.*/\1/' <<<"$line")"
    frame="$(sed -E 's/.* at ([0-9]+) ms since the epoch.*/\1/' <<<"$line")"
    since_exec+=($((frame - start)))
    since_main+=("$main_ms")
    echo "  run $run: $((frame - start)) ms from exec ($main_ms ms from main), VmRSS then $(mb "$(rss_kb "$APP_PID")")"
  else
    echo "  run $run: no frame within 30 s"; cat "$SANDBOX/start$run.log"
  fi
  stop_app
done
# The same window drawn by Qt Quick's software renderer instead of OpenGL
# (under Xvfb that is Mesa's llvmpipe), for what the GL stack itself costs.
wait_for 10 name_free app.mivora.Mivora || true
MIVORA_MERIT_START=1 QT_QUICK_BACKEND=software start_app software
if wait_for 30 first_frame_line software >/dev/null; then
  sleep 5
  echo "  software renderer: $(first_frame_line software | sed -E 's/.*first frame ([0-9]+) ms after main.*/\1/') ms from main," \
    "VmRSS 5 s after the first frame $(mb "$(rss_kb "$APP_PID")")"
fi
stop_app
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
if [ ${#since_exec[@]} -gt 0 ]; then
  echo "  median: $(median "${since_exec[@]}") ms from exec, $(median "${since_main[@]}") ms from main"
fi
