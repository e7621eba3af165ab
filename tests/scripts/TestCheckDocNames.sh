#!/usr/bin/env bash
# scripts/check-doc-names.py: the guides as they stand pass, and a copy of
# CONTRIBUTING.md with stale names planted in it fails, naming each of them
# with its line and nothing else; a member cited under a class whose file
# only defines another class with it (beside it or nested in it) is stale.
# The planted lines (TestCheckDocNames.md) and what the check must say of
# them (TestCheckDocNames.expected.txt, by planted line) are kept out of this
# file: the check reads the tree's code, and a stale name spelled here would
# exist.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
check="$root/scripts/check-doc-names.py"
work="$(mktemp -d "${TMPDIR:-/tmp}/doc-names.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! python3 "$check" --root "$root" >"$work/real.out" 2>&1; then
  fail "the guides cite names the tree lacks:"
  cat "$work/real.out" >&2
fi

guide="$work/CONTRIBUTING.md"
cp "$root/CONTRIBUTING.md" "$guide"
before=$(wc -l <"$guide")
cat "$here/TestCheckDocNames.md" >>"$guide"
status=0
python3 "$check" --root "$root" "$guide" >"$work/planted.out" 2>"$work/planted.err" || status=$?
if [ "$status" -ne 1 ]; then
  fail "planted stale names: exit status $status, not 1"
fi
expected=0
while IFS= read -r line; do
  expected=$((expected + 1))
  listed="$guide:$((before + ${line%%:*})):${line#*:}"
  if ! grep -qxF "$listed" "$work/planted.out"; then
    fail "not listed: $listed"
  fi
done <"$here/TestCheckDocNames.expected.txt"
if [ "$(wc -l <"$work/planted.out")" -ne "$expected" ]; then
  fail "listed other names than the planted ones:"
  cat "$work/planted.out" >&2
fi
if ! grep -qF "$expected names or paths" "$work/planted.err"; then
  fail "no count of the stale names on stderr"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "1 passed, 0 failed"
