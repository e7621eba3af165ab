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
# The lint database holds only our translation units that define a
# coroutine themselves, and for each of our headers that defines one, a unit
# that includes it (the header filter reports what lies in our headers). The
# others cannot trip the check, and skipping their parse keeps the run short.
# clang rejects a few GCC-only options (Base64.cpp's vectoriser tuning); they
# are dropped. -w silences the compiler's own warnings, so only the checks speak.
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
texts = {}
def text_of(path):
    if path not in texts:
        texts[path] = open(path, encoding="utf-8", errors="replace").read()
    return texts[path]
def defines_coroutine(path):
    return bool(coroutine.search(text_of(path)))
reached = {}
def coroutine_headers(path, seen=()):
    """Our headers defining a coroutine that PATH includes, directly or not."""
    if path not in reached:
        if path in seen:
            return frozenset()
        found = set()
        for h in include.findall(text_of(path)):
            header = headers.get(os.path.basename(h))
            if header:
                if defines_coroutine(header):
                    found.add(header)
                found |= coroutine_headers(header, seen + (path,))
        reached[path] = frozenset(found)
    return reached[path]
GCC_ONLY = ("-fvect-cost-model=", "-Winvalid-pch")
def for_clang(arguments):
    # The test programs' precompiled header is GCC's, which clang cannot
    # read: each file is checked with the headers it includes itself.
    kept = []
    for argument in arguments:
        if kept and kept[-1] == "-include" and argument.endswith("cmake_pch.hxx"):
            kept.pop()
        elif not argument.startswith(GCC_ONLY):
            kept.append(argument)
    return kept
units = [entry for entry in json.load(open(source)) if ours.match(entry["file"])]
chosen = [entry for entry in units if defines_coroutine(entry["file"])]
covered = set().union(*(coroutine_headers(entry["file"]) for entry in chosen))
for entry in units:
    if not coroutine_headers(entry["file"]) <= covered:
        chosen.append(entry)
        covered |= coroutine_headers(entry["file"])
entries = []
for entry in chosen:
    if "command" in entry:
        entry["command"] = " ".join(for_clang(entry["command"].split(" ")))
    if "arguments" in entry:
        entry["arguments"] = for_clang(entry["arguments"])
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
