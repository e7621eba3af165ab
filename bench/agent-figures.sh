#!/usr/bin/env bash
# The agents' road's figures, measured in one run against a base revision and a
# build of the new code, base and new interleaved (base, new, base, new, ...),
# each figure the median over the pairs; the ratio is new ÷ base.
#
#  (a) a resumed task (fake agent answering at once) at 1, 50 and 200 MiB
#      sessions, 100,000-line history: time and the app process's CPU; (a1)
#      the same with the runtime folder on a tmpfs (/dev/shm), as a
#      desktop's is, and how many runs worked on a session held in memory;
#      beside it, the real CLIs' own resume of a session of the same sizes offline
#      against tests' fake model server, where they are installed, and one plain
#      copy of each size (the floor the goal allows)
#  (b) the app's part of a task's start (fake agent answering at once),
#      Codex and Claude Code, bubblewrap and Landlock, empty and used state;
#      beside it (b1) the first task after the app's start, in a home whose
#      credential stores hold 200,000 entries, one process a row
#  (c) Codex and Claude Code output at 1 MiB on both roads
#  (d) a read of a file with two names vs an ordinary read, steady and
#      after a store change (made just before each read), names older
#      (names:1) and younger (names:2: second name made after the index, and
#      the file changed just before each read) than the stores' index, 10k
#      and 200k store entries
#
# Usage: bench/agent-figures.sh NEW_BUILD_DIR [PAIRS]
#   NEW_BUILD_DIR: a Release build of the new code with -DMIVORA_BUILD_BENCH=ON
#   PAIRS: pairs per figure (default 5; (a) and (d) use at most 3)
# Environment: MIVORA_BASE_SRC (required: a worktree of the base revision,
#   `git worktree add ../base 40a2817`), its build
#   folder MIVORA_BASE_BUILD (default $MIVORA_BASE_SRC/build-bench),
#   ONLY=abcd to run a subset.
# The bench programs come from the new code's source; they are copied into
# the base's source (with the test header they need) and built in both
# build folders first, so both builds run the same measurement code.
set -euo pipefail
NEW="$(cd "${1:?usage: agent-figures.sh NEW_BUILD_DIR [PAIRS]}" && pwd)"
PAIRS="${2:-5}"
ONLY="${ONLY:-abcd}"
BASE_SRC="${MIVORA_BASE_SRC:?set MIVORA_BASE_SRC to a worktree of the base revision}"
BASE="${MIVORA_BASE_BUILD:-$BASE_SRC/build-bench}"
NEW_SRC="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$NEW/CMakeCache.txt")"
[ -d "$NEW_SRC/bench" ] || { echo "agent-figures: $NEW is no build folder of the project" >&2; exit 1; }
[ -f "$BASE/CMakeCache.txt" ] || { echo "agent-figures: no base build in $BASE" >&2; exit 1; }
for b in "$NEW" "$BASE"; do
  grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$b/CMakeCache.txt" || echo "agent-figures: warning: $b is not a Release build" >&2
done

# The same bench programs on both sides.
BENCHES=(BenchAgentTask BenchAgentOutput BenchFileRead)
for f in bench/BenchAgentTask.cpp bench/BenchAgentOutput.cpp bench/BenchFileRead.cpp bench/UsedAgentState.h \
  tests/support/MainThreadWatch.h; do
  cmp -s "$NEW_SRC/$f" "$BASE_SRC/$f" || cp "$NEW_SRC/$f" "$BASE_SRC/$f"
done
for line in "target_link_libraries(BenchAgentTask PRIVATE MivoraTestAgents)" \
  "target_link_libraries(BenchAgentOutput PRIVATE MivoraTestAgents)" \
  "target_link_libraries(BenchFileRead PRIVATE MivoraLocal)"; do
  grep -qxF "$line" "$BASE_SRC/bench/CMakeLists.txt" || echo "$line" >>"$BASE_SRC/bench/CMakeLists.txt"
done
for b in "$BASE" "$NEW"; do
  echo "agent-figures: building the bench programs in $b" >&2
  cmake --build "$b" --parallel "${MIVORA_BUILD_PARALLEL:-3}" --target "${BENCHES[@]}" >&2
done

OUT="$(mktemp -d /tmp/mivora-measure.XXXXXX)"
echo "agent-figures: raw results in $OUT" >&2
SESSION="$NEW_SRC/scripts/private-session.sh"

# run SIDE FIGURE PAIR PROGRAM ARGS...: one run of a bench program, in a
# private session (own home, keyring and runtime folder), as JSON.
run() {
  local side="$1" figure="$2" pair="$3" program="$4"
  shift 4
  local build="$NEW"
  [ "$side" = base ] && build="$BASE"
  "$SESSION" "$build/bench/$program" --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$OUT/$figure-$side-$pair.json" "$@" >/dev/null 2>"$OUT/$figure-$side-$pair.log" ||
    echo "agent-figures: $figure $side pair $pair ended with $? (see $OUT/$figure-$side-$pair.log)" >&2
}

# figure FIGURE PAIRS PROGRAM ARGS...: PAIRS interleaved pairs.
figure() {
  local name="$1" pairs="$2"
  shift 2
  for ((p = 1; p <= pairs; p++)); do
    echo "agent-figures: ($name) pair $p of $pairs" >&2
    run base "$name" "$p" "$@"
    run new "$name" "$p" "$@"
  done
}

START=$(date +%s)
few=$((PAIRS < 3 ? PAIRS : 3))
case "$ONLY" in *a*)
  figure a "$few" BenchAgentTask --benchmark_filter='BM_ResumedTask'
  if [ -d /dev/shm ]; then
    MIVORA_SESSION_RUNTIME_IN=/dev/shm figure a1 "$few" BenchAgentTask --benchmark_filter='BM_ResumedTask'
  fi
  ;;
esac
case "$ONLY" in *b*)
  figure b "$PAIRS" BenchAgentTask --benchmark_filter='BM_TaskStart'
  for ((p = 1; p <= PAIRS; p++)); do
    for row in agent:0/road:0 agent:1/road:0 agent:1/road:1; do
      echo "agent-figures: (b1) $row pair $p of $PAIRS" >&2
      run base b1 "$p-${row//[:\/]/}" BenchAgentTask --benchmark_filter="BM_FirstTask/$row/"
      run new b1 "$p-${row//[:\/]/}" BenchAgentTask --benchmark_filter="BM_FirstTask/$row/"
    done
  done
  ;;
esac
case "$ONLY" in *c*) figure c "$PAIRS" BenchAgentOutput --benchmark_filter='BM_AgentOutput/agent:[01]/MiB:1/' ;; esac
case "$ONLY" in *d*) figure d "$few" BenchFileRead --benchmark_filter='BM_FileRead' --benchmark_min_time=0.2 ;; esac

# The real CLIs' own resume of a session of 1, 50 and 200 MiB, offline (fake model server).
cli_resume() {
  local tool="$1" dir="$OUT/cli-$1"
  command -v "$tool" >/dev/null || return 0
  mkdir -p "$dir/home/proj" "$dir/out"
  python3 "$NEW_SRC/tests/support/fake_model_server.py" "$dir/out" "$dir/home" "$dir/home/proj" answer \
    >"$dir/server.out" 2>"$dir/server.err" &
  local server=$! port=""
  for _ in $(seq 100); do
    port="$(sed -n 's/^READY //p' "$dir/server.out")"
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { kill "$server"; echo "  $tool: the fake model server did not start"; return 0; }
  python3 - "$tool" "$dir" "$port" <<'PY'
import json, os, re, statistics, subprocess, sys, time, uuid
tool, d, port = sys.argv[1], sys.argv[2], sys.argv[3]
home = os.path.join(d, "home"); proj = os.path.join(home, "proj")
env = dict(os.environ, HOME=home, ANTHROPIC_BASE_URL=f"http://127.0.0.1:{port}", ANTHROPIC_API_KEY="sk-ant-dummy",
           OPENAI_API_KEY="sk-dummy", CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC="1", DISABLE_TELEMETRY="1")
env.pop("CLAUDE_CONFIG_DIR", None); env.pop("CODEX_HOME", None)
os.makedirs(os.path.join(home, ".codex"), exist_ok=True)
with open(os.path.join(home, ".codex", "config.toml"), "w") as f:
    f.write(f'model = "m"\nmodel_provider = "fake"\n[model_providers.fake]\nname = "fake"\n'
            f'base_url = "http://127.0.0.1:{port}/v1"\nwire_api = "responses"\nenv_key = "OPENAI_API_KEY"\n')
def timed(args, limit=120):
    t = time.monotonic()
    try: r = subprocess.run(args, cwd=proj, env=env, capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired: return None, None
    return time.monotonic() - t, r
# A first task makes the session; its transcript is then grown to 1 MiB
# with copies of its own lines, and resumed.
if tool == "claude":
    first, r = timed(["claude", "-p", "--output-format", "json", "Say hello."])
    try: sid = json.loads(r.stdout)["session_id"]
    except Exception: print(f"  claude: no session ({r.stderr.strip()[:200]})"); sys.exit(0)
    key = re.sub(r"[^A-Za-z0-9]", "-", os.path.realpath(proj))
    path = os.path.join(home, ".claude", "projects", key, sid + ".jsonl")
    resume = ["claude", "-p", "--output-format", "json", "--resume", sid, "Continue."]
else:
    first, r = timed(["codex", "exec", "--json", "--skip-git-repo-check", "Say hello."])
    sid = next((json.loads(l).get("thread_id") for l in r.stdout.splitlines() if '"thread.started"' in l), None)
    if not sid: print(f"  codex: no session ({r.stderr.strip()[:200]})"); sys.exit(0)
    path = next((os.path.join(p, n) for p, _, ns in os.walk(os.path.join(home, ".codex", "sessions")) for n in ns if sid in n), None)
    resume = ["codex", "exec", "--json", "--skip-git-repo-check", "resume", sid, "Continue."]
if not path or not os.path.exists(path): print(f"  {tool}: no transcript found"); sys.exit(0)
# Grown to each size with copies of its own turns, chained as the program
# chains them, and resumed (three times at 1 MiB, once above).
with open(path) as f: lines = [json.loads(l) for l in f if l.strip()]
turns = [l for l in lines if (l.get("type") in ("user", "assistant") if tool == "claude" else l.get("type") == "response_item")]
last = next((l.get("uuid") for l in reversed(lines) if l.get("uuid")), None)
for mib, runs in ((1, 3), (50, 1), (200, 1)):
    with open(path, "a") as f:
        while turns and os.path.getsize(path) < mib * 1048576:
            for t in turns:
                copy = dict(t)
                if tool == "claude":
                    copy["uuid"] = str(uuid.uuid4()); copy["parentUuid"] = last; last = copy["uuid"]
                f.write(json.dumps(copy) + "\n")
            f.flush()
    times = []
    for _ in range(runs):
        t, r = timed(resume, 240)
        if t is None: print(f"  {tool} resume (the real CLI, its own session of {mib} MiB): over 240 s, stopped"); sys.exit(0)
        if r.returncode != 0: print(f"  {tool}: resume at {mib} MiB failed ({r.stderr.strip()[:200]})"); sys.exit(0)
        times.append(t)
    print(f"  {tool} resume (the real CLI, its own session of {os.path.getsize(path) / 1048576:.0f} MiB): "
          f"{statistics.median(times) * 1000:.0f} ms" + (f" (median of {runs})" if runs > 1 else ""))
PY
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}

echo
echo "The agents' road's figures, $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores"
echo "base: $BASE ($(git -C "$BASE_SRC" rev-parse --short HEAD))"
echo "new:  $NEW ($(git -C "$NEW_SRC" rev-parse --short HEAD)$(git -C "$NEW_SRC" diff --quiet HEAD -- Mivora || echo ', with uncommitted changes'))"
python3 - "$OUT" "$PAIRS" <<'PY'
import glob, json, os, re, statistics, sys
out = sys.argv[1]
def load(fig, side):
    runs = []
    for path in sorted(glob.glob(f"{out}/{fig}-{side}-*.json")):
        try:
            with open(path) as f: data = json.load(f)
        except Exception: continue
        runs.append({b["name"]: b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"})
    return runs
def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None
def fmt(v, unit=""):
    return "n/a" if v is None else (f"{v:.3g}{unit}" if abs(v) < 100 else f"{v:.0f}{unit}")
def ratio(n, b):
    return "n/a" if n is None or b in (None, 0) else f"{n / b:.2f}x"
def value(run, name, key):
    b = run.get(name)
    if not b or b.get("error_occurred"): return None
    return b.get(key)
def table(fig, title, keys, note=""):
    base, new = load(fig, "base"), load(fig, "new")
    if not base and not new: return
    print(f"\n({fig}) {title}  [{len(base)} base, {len(new)} new runs]{note}")
    names = []
    for r in base + new:
        names += [n for n in r if n not in names]
    for name in names:
        cells = []
        for key, label, unit in keys:
            b = med([value(r, name, key) for r in base]); n = med([value(r, name, key) for r in new])
            if b is None and n is None: continue
            cells.append(f"{label} {fmt(b, unit)} -> {fmt(n, unit)} ({ratio(n, b)})")
        errors = {r[name].get("error_message") for r in base + new if name in r and r[name].get("error_occurred")}
        short = re.sub(r"/(iterations|manual_time|min_time)[^/]*", "", name)
        print(f"  {short:46s} " + "; ".join(cells) + (f"  [skipped: {'; '.join(sorted(errors))[:120]}]" if errors else ""))
table("a", "a resumed task, fake agent (agent 0 Codex, 1 Claude Code); base -> new (new/base)",
      [("real_time", "time", " ms"), ("cpu_ms", "cpu", " ms")])
table("a1", "the same with the runtime folder on a tmpfs (/dev/shm); in_memory: runs of 5 whose session lay in memory",
      [("real_time", "time", " ms"), ("cpu_ms", "cpu", " ms"), ("in_memory", "in_memory", "")])
table("b", "the app's part of a task's start, fake agent answering at once (road 0 bubblewrap, 1 Landlock; state 0 empty, 1 used)",
      [("real_time", "time", " ms"), ("cpu_ms", "cpu", " ms")], "  goal <= 1.2x")
table("b1", "the first task after the app's start, 200,000 entries in the credential stores (road 0 bubblewrap, 1 Landlock)",
      [("real_time", "time", " ms"), ("cpu_ms", "cpu", " ms")], "  goal <= 1.2x")
table("c", "agent output at 1 MiB (the new/base of MiB_per_s is the speed ratio)",
      [("real_time", "run", " ms"), ("output_s", "output", " s"), ("MiB_per_s", "MiB/s", "")], "  goal speed >= 0.9x")
table("d", "a file's read (names 0 one, 1 two older than the index, 2 two, one younger)",
      [("read_us", "read", " us"), ("two_names_to_ordinary", "to ordinary", "")], "  goal to_ordinary <= 1.2 on new")
PY
case "$ONLY" in *a*)
  echo
  echo "(a) beside it, the real CLIs' own resume, offline against the fake model server:"
  cli_resume claude
  cli_resume codex
  # The floor the goal allows: one copy of the session, the cheapest way the
  # file system offers (copy_file_range), where the bench's runtime folder lies.
  python3 - "${TMPDIR:-/tmp}" <<'PY'
import os, resource, sys, tempfile
def cpu():
    r = resource.getrusage(resource.RUSAGE_SELF); return r.ru_utime + r.ru_stime
with tempfile.TemporaryDirectory(dir=sys.argv[1]) as d:
    for mib in (1, 50, 200):
        src = os.path.join(d, "s"); dst = os.path.join(d, "c")
        with open(src, "wb") as f: f.write(os.urandom(1048576) * mib)
        os.sync()
        best = None
        for _ in range(3):
            a = os.open(src, os.O_RDONLY); b = os.open(dst, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            c = cpu()
            while os.copy_file_range(a, b, 1 << 30) > 0: pass
            os.close(a); os.close(b); os.unlink(dst)
            spent = (cpu() - c) * 1000
            best = spent if best is None else min(best, spent)
        os.unlink(src)
        print(f"  one copy of {mib} MiB and its removal alone (copy_file_range, {sys.argv[1]}): {best:.1f} ms of processor time")
PY
  ;;
esac
echo
echo "agent-figures: $(($(date +%s) - START)) s of measuring"
