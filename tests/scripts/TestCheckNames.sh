#!/usr/bin/env bash
# scripts/check-names.py on a small tree of its own: a name planted in each
# place a declaration can hide (a Q_INVOKABLE method, a free function in a
# header, a std::function member, a type local to a .cpp, a file git does not
# know yet) is listed, whether it is invented Czech or a new mix of listed
# domain names; a domain name, alone or with English words around it, passes.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-names.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

in_git() { git -C "$1" -c init.defaultBranch=main -c user.name=test -c user.email=test@localhost "${@:2}"; }

# A tree that follows the rule: domain names whole, with English affixes, in
# every place the planted names go; committed, so it can serve as --since.
make_tree() {
  local tree="$1"
  mkdir -p "$tree/scripts" "$tree/Mivora/ui" "$tree/tests/Mivora/ui"
  cp "$check" "$tree/scripts/check-names.py"
  printf '# domain names\npotiz\nparovani\nzkraceneId\n' >"$tree/scripts/domain-names.txt"
  cat >"$tree/Mivora/ui/Parovani.h" <<'EOF'
#pragma once
#include <QObject>
#include <functional>

QString potizText(const QString &potiz);

struct ParovaniCallbacks
{
    std::function<void(const QString &)> onPotizChanged;
};

class ParovaniModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString potiz READ potiz WRITE setPotiz NOTIFY potizChanged)
public:
    Q_INVOKABLE void potiz();
    Q_INVOKABLE void setPotiz(const QString &text);
    Q_INVOKABLE QString zkraceneId() const;
Q_SIGNALS:
    void potizChanged();
private:
    QString m_potiz;
};
EOF
  cat >"$tree/Mivora/ui/Parovani.cpp" <<'EOF'
#include "Parovani.h"
namespace {
struct ParovaniState
{
    int count = 0;
};
int twice(int value)
{
    int dvakrat = value * 2;
    return dvakrat;
}
}
EOF
  cat >"$tree/tests/Mivora/ui/TestParovani.cpp" <<'EOF'
#include "Parovani.h"
EOF
  in_git "$tree" init -q
  in_git "$tree" add -A
  in_git "$tree" commit -q -m base
}

# Plants a declaration of NAME in a file of its own, FILE.h or FILE.cpp.
plant() {
  local tree="$1" place="$2" name="$3" file="$1/Mivora/ui/$4"
  case "$place" in
    invokable)
      printf 'class Planted : public QObject\n{\n    Q_OBJECT\npublic:\n    Q_INVOKABLE void %s();\n};\n' \
        "$name" >"$file.h" ;;
    free-function)
      printf '#pragma once\n#include <QString>\n\nQString %s(const QString &text);\n' "$name" >"$file.h" ;;
    function-member)
      printf 'struct Planted\n{\n    std::function<void(int)> %s;\n};\n' "$name" >"$file.h" ;;
    cpp-type)
      printf 'namespace {\nstruct %s\n{\n    int value = 0;\n};\n}\n' "$name" >"$file.cpp" ;;
    namespace)
      printf '#pragma once\n\nnamespace %s {\nint count();\n}\n' "$name" >"$file.h" ;;
    untracked) # git is never told of it
      printf 'class Planted\n{\npublic:\n    void %s();\n};\n' "$name" >"$file.h" ;;
  esac
}

run_check() { # tree, args...: keeps the output in $output, the status in $status
  status=0
  output="$(python3 "$1/scripts/check-names.py" "${@:2}" "$1" 2>&1)" || status=$?
}

make_tree "$work/clean"
run_check "$work/clean"
[ "$status" = 0 ] || fail "domain names and their English forms were listed: $output"
run_check "$work/clean" --since HEAD
[ "$status" = 0 ] || fail "a name older than the --since revision was listed: $output"

# place, planted name: invented Czech, a new mix of listed names, a listed
# name with a Czech word added.
cases='invokable prepocitejSoucty
invokable potizParovani
invokable potizZmena
free-function prepocitejSoucty
free-function parovaniZkraceneId
function-member priZmeneStavu
function-member potizParovani
cpp-type PrepocitejSoucty
cpp-type ParovaniPotiz
namespace ArgumentySouctu
untracked prepocitejSoucty
untracked potizParovani'
tree="$work/planted"
make_tree "$tree"
n=0
while read -r place name; do
  n=$((n + 1))
  plant "$tree" "$place" "$name" "Planted$n"
  [ "$place" = untracked ] || in_git "$tree" add -A
done <<<"$cases"
in_git "$tree" commit -q -m planted
run_check "$tree"
echo "$output"
[ "$status" = 1 ] || fail "the planted names did not fail the check (status $status)"
n=0
while read -r place name; do
  n=$((n + 1))
  grep -q "^$name	.*Planted$n\." <<<"$output" || fail "$name ($place) was not listed"
done <<<"$cases"
others="$(grep "	" <<<"$output" | cut -f3 | tr ' ' '\n' | grep -v '^Mivora/ui/Planted' || true)"
[ -z "$others" ] || fail "names in files without a planted name were listed: $others"

# --since: a local added after the revision is listed, one that was there
# before is not, and a revision the clone lacks is said plainly.
tree="$work/since"
make_tree "$tree"
printf 'int half(int value)\n{\n    int polovina = value / 2;\n    return polovina;\n}\n' >"$tree/Mivora/ui/Half.cpp"
run_check "$tree"
[ "$status" = 0 ] || fail "a new local was listed without --since: $output"
run_check "$tree" --since HEAD
if [ "$status" != 1 ] || ! grep -q "^polovina	" <<<"$output" || grep -q "dvakrat" <<<"$output"; then
  fail "--since HEAD did not list exactly the new local (status $status): $output"
fi
run_check "$tree" --since 0123456789abcdef0123456789abcdef01234567
if [ "$status" != 2 ] || ! grep -q "0123456789abcdef0123456789abcdef01234567 is not in this clone" <<<"$output"; then
  fail "a missing --since revision was not reported (status $status): $output"
fi

if [ "$failures" != 0 ]; then
  echo "$failures of the naming check's cases failed" >&2
  exit 1
fi
