#!/usr/bin/env bash
# Checks the naming rule and the guides' names, then runs clang-tidy over our own sources with only the coroutine checks: no
# reference (or view) parameters in coroutines and no capturing lambda
# coroutines, the two rules the compiler cannot enforce (see
# LintrelSharedPlatform/async/AsyncHelpers.h). Needs the compile_commands.json that
# the build exports into build/ (or $MIVORA_BUILD_DIR); generated files there
# (moc, rcc) are left out. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
# The naming rule (scripts/check-names.py): the visible surface always, and
# every name added since the baseline revision (scripts/names-baseline, or
# MIVORA_NAMES_SINCE when set). A shallow clone may lack the baseline: it is
# fetched, and the check says so plainly when it still is not there.
NAMES_SINCE="${MIVORA_NAMES_SINCE:-$(grep -v '^#' scripts/names-baseline | head -n 1)}"
if ! git rev-parse --verify --quiet "$NAMES_SINCE^{commit}" >/dev/null &&
  [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  git fetch --quiet --no-tags --depth=1 origin "$NAMES_SINCE" || true
fi
python3 scripts/check-names.py --since "$NAMES_SINCE"
# The guides' map (scripts/check-doc-names.py): every name and path that
# CONTRIBUTING.md and README.md cite in backticks exists in the tree.
python3 scripts/check-doc-names.py
BUILD_DIR="${MIVORA_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  echo "lint: $BUILD_DIR/compile_commands.json is missing; build first (scripts/build.sh)" >&2
  exit 1
fi
# The lint database holds only our translation units that can define a
# coroutine: those whose source, or a header of ours they include, uses
# co_await, co_return or co_yield. The others cannot trip the check, and
# skipping their parse keeps the run short. clang rejects a few GCC-only
# options (Base64.cpp's vectoriser tuning); they are dropped. -w silences the
# compiler's own warnings, so only the checks speak.
LINT_DB="$BUILD_DIR/lint"
mkdir -p "$LINT_DB"
python3 - "$BUILD_DIR/compile_commands.json" "$LINT_DB/compile_commands.json" "$ROOT" <<'PY'
import json, os, re, sys
source, target, root = sys.argv[1:]
ours = re.compile("^" + re.escape(root) + "/(LintrelShared|LintrelSharedPlatform|Mivora|tests|bench)/")
coroutine = re.compile(r"\bco_(await|return|yield)\b")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
headers = {}
for folder in ("LintrelShared", "LintrelSharedPlatform", "Mivora", "tests", "bench"):
    for directory, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if name.endswith(".h"):
                headers.setdefault(name, os.path.join(directory, name))
known = {}
def holds_coroutine(path, seen=()):
    if path not in known:
        if path in seen:
            return False
        text = open(path, encoding="utf-8", errors="replace").read()
        known[path] = bool(coroutine.search(text)) or any(
            holds_coroutine(headers[os.path.basename(h)], seen + (path,))
            for h in include.findall(text) if os.path.basename(h) in headers)
    return known[path]
GCC_ONLY = ("-fvect-cost-model=",)
entries = []
for entry in json.load(open(source)):
    if not ours.match(entry["file"]) or not holds_coroutine(entry["file"]):
        continue
    if "command" in entry:
        entry["command"] = " ".join(a for a in entry["command"].split(" ") if not a.startswith(GCC_ONLY))
    if "arguments" in entry:
        entry["arguments"] = [a for a in entry["arguments"] if not a.startswith(GCC_ONLY)]
    entries.append(entry)
json.dump(entries, open(target, "w"), indent=1)
PY
OURS="^$ROOT/(LintrelShared|LintrelSharedPlatform|Mivora|tests|bench)/"
CHECKS='-*,cppcoreguidelines-avoid-reference-coroutine-parameters,cppcoreguidelines-avoid-capturing-lambda-coroutines'
# clang-tidy 16 lacks cppcoreguidelines-avoid-capturing-lambda-coroutines
# (it came with 17); a small scan of our sources stands in for it.
git ls-files -- 'LintrelShared/*.cpp' 'LintrelShared/*.h' 'LintrelSharedPlatform/*.cpp' 'LintrelSharedPlatform/*.h' \
  'Mivora/*.cpp' 'Mivora/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' |
  xargs python3 scripts/check-lambda-coroutines.py
# run-clang-tidy-16 has no -warnings-as-errors option; the config carries it.
run-clang-tidy-16 -quiet -p "$LINT_DB" -j "$(nproc)" -extra-arg=-w \
  -config="{Checks: '$CHECKS', WarningsAsErrors: '*'}" \
  -header-filter="$OURS" \
  "$OURS"
