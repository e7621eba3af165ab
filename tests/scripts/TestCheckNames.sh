#!/usr/bin/env bash
# scripts/check-names.py on a small tree of its own: a name planted in each
# place a declaration can hide (a Q_INVOKABLE method, a free function in a
# header, a std::function member, a type local to a .cpp, a file git does not
# know yet, a private slot, a slot or signal of a class in a .cpp, a QML
# context property or registered type, a QML inline component, a folder) is
# listed by the plain run and by --since, whether it is invented Czech, a new
# mix of listed domain names, or a listed name with a short Czech word the
# English word list also holds (slozkaPro, NovaZprava); a domain name, alone
# or with English words around it, passes, and so do those short words in
# English names (takeOver, proMode). With --since, an old name declared at a
# new place is listed too, even where the file declares it no more often
# than before.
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
  mkdir -p "$tree/scripts" "$tree/Mivora/ui/tray" "$tree/tests/Mivora/ui"
  cp "$check" "$tree/scripts/check-names.py"
  printf '# domain names\nMivora\npotiz\nparovani\nzkraceneId\nslozka\nZprava\nidentitaNeboNova\n' \
    >"$tree/scripts/domain-names.txt"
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
    Q_INVOKABLE void takeOver();
    Q_INVOKABLE void setIdentitaNeboNova(bool proMode);
    QString slozka;
    QString novaStar;
Q_SIGNALS:
    void potizChanged();
private Q_SLOTS:
    void zpravaArrived(const QString &slozka);
private:
    QString m_potiz;
};
EOF
  cat >"$tree/Mivora/ui/tray/TrayIcon.qml" <<'EOF'
import QtQuick
Item {
    component RoundButton: Rectangle {}
    component PotizBanner: Rectangle {}
    property bool proMode
}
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
    closedir(nullptr);
    return dvakrat;
}
void expose(QQmlContext *context, QObject *model, const char *uri)
{
    context->setContextProperty(QStringLiteral("Window"), model);
    context->setContextProperty(QStringLiteral("Parovani"), model);
    qmlRegisterUncreatableType<ParovaniModel>(uri, 1, 0, "ParovaniModel", QString());
}
}
EOF
  cat >"$tree/tests/Mivora/ui/TestParovani.cpp" <<'EOF'
#include "Parovani.h"
int dvakrat = 2;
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
    member)
      printf 'class Planted : public QObject\n{\n    Q_OBJECT\npublic:\n    QString %s;\n};\n' "$name" >"$file.h" ;;
    header-type)
      printf '#pragma once\n\nstruct %s {};\n' "$name" >"$file.h" ;;
    private-slot)
      printf 'class Planted : public QObject\n{\n    Q_OBJECT\nprivate Q_SLOTS:\n    void %s(bool starting);\n};\n' \
        "$name" >"$file.h" ;;
    cpp-slot)
      printf 'class Planted : public QObject\n{\n    Q_OBJECT\npublic Q_SLOTS:\n    void %s();\n};\n' "$name" >"$file.cpp" ;;
    cpp-signal)
      printf 'class Planted : public QObject\n{\n    Q_OBJECT\nQ_SIGNALS:\n    void %s();\n};\n' "$name" >"$file.cpp" ;;
    context-property)
      printf 'void expose(QQmlContext *context, QObject *model)\n{\n    context->setContextProperty(QStringLiteral("%s"), model);\n}\n' \
        "$name" >"$file.cpp" ;;
    registered-type)
      printf 'void expose(const char *uri)\n{\n    qmlRegisterUncreatableType<Planted>(uri, 1, 0, "%s", QString());\n}\n' \
        "$name" >"$file.cpp" ;;
    qml-component)
      printf 'import QtQuick\nItem {\n    component %s: Rectangle {}\n}\n' "$name" >"$file.qml" ;;
    folder) # a folder of its own inside PlantedN, with an English file in it
      mkdir -p "$file/$name"
      printf '#pragma once\n' >"$file/$name/Icons.h" ;;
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
untracked potizParovani
member slozkaPro
member slozkaDat
header-type NovaZprava
cpp-type NovaUdalost
invokable overZapis
free-function otevritPod
private-slot priPripraveSpanku
private-slot zpravaPro
cpp-slot odpovedPortalu
cpp-signal aktivace
context-property Okno
context-property Aplikace
registered-type KulateTlacitko
qml-component KulateTlacitko
folder lista
folder ikony'
tree="$work/planted"
make_tree "$tree"
n=0
while read -r place name; do
  n=$((n + 1))
  plant "$tree" "$place" "$name" "Planted$n"
  [ "$place" = untracked ] || in_git "$tree" add -A
done <<<"$cases"
in_git "$tree" commit -q -m planted
# The visible surface holds every planted name, in the plain run and with
# --since (whose revision already has them).
for run in plain since; do
  if [ "$run" = plain ]; then run_check "$tree"; else run_check "$tree" --since HEAD; fi
  echo "$run run:"
  echo "$output"
  [ "$status" = 1 ] || fail "the planted names did not fail the $run check (status $status)"
  n=0
  while read -r place name; do
    n=$((n + 1))
    grep -q "^$name	.*Planted$n[./]" <<<"$output" || fail "$name ($place) was not listed by the $run run"
  done <<<"$cases"
  others="$(grep "	" <<<"$output" | cut -f3 | tr ' ' '\n' | grep -v '^Mivora/ui/Planted' || true)"
  [ -z "$others" ] || fail "the $run run listed names in files without a planted name: $others"
done

# --since: a local added after the revision is listed, one that was there
# before is not, and a revision the clone lacks is said plainly.
tree="$work/since"
make_tree "$tree"
printf 'int half(int value)\n{\n    int polovina = value / 2;\n    QString slozkaPro;\n    return polovina;\n}\n' \
  >"$tree/Mivora/ui/Half.cpp"
run_check "$tree"
[ "$status" = 0 ] || fail "a new local was listed without --since: $output"
run_check "$tree" --since HEAD
if [ "$status" != 1 ] || [ "$(grep -c "	" <<<"$output")" != 2 ] || ! grep -q "^polovina	" <<<"$output" \
  || ! grep -q "^slozkaPro	" <<<"$output"; then
  fail "--since HEAD did not list exactly the new locals (status $status): $output"
fi
run_check "$tree" --since 0123456789abcdef0123456789abcdef01234567
if [ "$status" != 2 ] || ! grep -q "0123456789abcdef0123456789abcdef01234567 is not in this clone" <<<"$output"; then
  fail "a missing --since revision was not reported (status $status): $output"
fi

# --since compares places: an old local declared again, in another file or a
# second time in its own, is listed; a new use of an old name, a library name
# called in a new place and a file moved as it is are not.
tree="$work/places"
make_tree "$tree"
printf 'int again(int value)\n{\n    int dvakrat = value + value;\n    closedir(nullptr);\n    return dvakrat + twice(dvakrat);\n}\n' \
  >"$tree/Mivora/ui/Again.cpp"
printf 'int thrice(int value)\n{\n    int dvakrat = value * 3;\n    return dvakrat;\n}\n' \
  >>"$tree/tests/Mivora/ui/TestParovani.cpp"
in_git "$tree" mv Mivora/ui/Parovani.cpp Mivora/ui/Pairing.cpp
run_check "$tree" --since HEAD
if [ "$status" != 1 ] || [ "$(grep -c "	" <<<"$output")" != 1 ] \
  || ! grep -q "^dvakrat	dvakrat	Mivora/ui/Again.cpp tests/Mivora/ui/TestParovani.cpp$" <<<"$output"; then
  fail "--since HEAD did not list exactly the old local declared at new places (status $status): $output"
fi

# --since compares the changed lines, not counts: a local renamed at its old
# place and declared anew elsewhere in the same file, the file's count of it
# unchanged, is listed; an old declaration in a line edited in place is not.
tree="$work/renamed"
make_tree "$tree"
sed -i 's/int dvakrat = value \* 2;/int doubled = value * 2;/; s/return dvakrat;/return doubled;/' \
  "$tree/Mivora/ui/Parovani.cpp"
printf 'int quadruple(int value)\n{\n    int dvakrat = value * 4;\n    return dvakrat;\n}\n' \
  >>"$tree/Mivora/ui/Parovani.cpp"
sed -i 's/int dvakrat = 2;/int dvakrat = 1 + 1;/' "$tree/tests/Mivora/ui/TestParovani.cpp"
grep -q 'int doubled = value \* 2;' "$tree/Mivora/ui/Parovani.cpp" \
  && grep -q 'int dvakrat = 1 + 1;' "$tree/tests/Mivora/ui/TestParovani.cpp" || fail "the renamed tree was not set up"
run_check "$tree" --since HEAD
if [ "$status" != 1 ] || [ "$(grep -c "	" <<<"$output")" != 1 ] \
  || ! grep -q "^dvakrat	dvakrat	Mivora/ui/Parovani.cpp$" <<<"$output"; then
  fail "--since HEAD did not list exactly the local renamed at its place and declared at a new one (status $status): $output"
fi

if [ "$failures" != 0 ]; then
  echo "$failures of the naming check's cases failed" >&2
  exit 1
fi
