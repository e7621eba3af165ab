#include "FakeAgent.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace {

// %1 is the control folder; everything else comes from the files in it. Its
// path is written in: a confined agent gets no such variable.
const char *const s_script = R"SH(#!/bin/sh
PATH=/usr/bin:/bin
d='%1'
case "$1" in
  --version)
    [ -f "$d/pre-version.sh" ] && . "$d/pre-version.sh"
    [ -f "$d/version" ] && cat "$d/version"
    [ -f "$d/version-err" ] && cat "$d/version-err" >&2
    exit 0;;
  auth)
    [ -f "$d/auth.sh" ] && . "$d/auth.sh"
    exit "$(cat "$d/auth-exit" 2>/dev/null || echo 0)";;
esac
if [ -f "$d/command-$1.sh" ]; then . "$d/command-$1.sh"; exit; fi
n=$(( $(cat "$d/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" > "$d/count"
for a in "$@"; do printf '%s\0' "$a"; done > "$d/args-$n"
pwd > "$d/cwd-$n"
if [ -f "$d/run-$n.sh" ]; then . "$d/run-$n.sh"; elif [ -f "$d/run.sh" ]; then . "$d/run.sh"; fi
)SH";

} // namespace

FakeAgent::FakeAgent()
{
    QDir root(m_slozka.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("ctl"));
    root.mkpath(QStringLiteral("projekt"));
    m_environment.insert(QStringLiteral("PATH"), root.filePath(QStringLiteral("bin")));
    m_environment.insert(QStringLiteral("HOME"), m_slozka.path());
    m_shell =
        std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{m_environment, m_slozka.path(), QStringList()});
}

QString FakeAgent::home() const
{
    return QFileInfo(m_slozka.path()).canonicalFilePath();
}

void FakeAgent::addEnvironment(const QString &key, const QString &value)
{
    m_environment.insert(key, value);
    m_shell =
        std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{m_environment, m_slozka.path(), QStringList()});
}

void FakeAgent::exportInLoginShell(const QList<std::pair<QString, QString>> &variables)
{
    // Run as the login shell is ("-ilc" and the app's command): exports,
    // then runs the command.
    QString script = QStringLiteral("#!/bin/sh\n");
    for (const auto &[name, value] : variables) {
        script += QStringLiteral("export %1='%2'\n").arg(name, value);
        m_environment.remove(name);
    }
    script += QStringLiteral("exec /bin/sh -c \"$2\"\n");
    QDir(m_slozka.path()).mkpath(QStringLiteral("login"));
    const QString shell = m_slozka.filePath(QStringLiteral("login/sh"));
    zapis(shell, script);
    QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    addEnvironment(QStringLiteral("SHELL"), shell);
}

FakeAgent::~FakeAgent() = default;

void FakeAgent::confine(AgentRunnerEnvironment &appEnvironment) const
{
    appEnvironment.extraReadOnly.append(QStringLiteral(MIVORA_FIXTURES_DIR));
    appEnvironment.extraWritable.append(m_slozka.filePath(QStringLiteral("ctl")));
}

QString FakeAgent::project() const
{
    return QFileInfo(m_slozka.filePath(QStringLiteral("projekt"))).canonicalFilePath();
}

QString FakeAgent::control(const QString &jmeno) const
{
    return m_slozka.filePath(QStringLiteral("ctl/") + jmeno);
}

void FakeAgent::zapis(const QString &cesta, const QString &obsah) const
{
    QFile soubor(cesta);
    if (soubor.open(QIODevice::WriteOnly | QIODevice::Truncate))
        soubor.write(obsah.toUtf8());
}

void FakeAgent::install(const QString &jmeno)
{
    QDir().mkpath(control(jmeno));
    const QString cesta = m_slozka.filePath(QStringLiteral("bin/") + jmeno);
    zapis(cesta, QString::fromUtf8(s_script).arg(control(jmeno)));
    QFile::setPermissions(cesta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeAgent::setRun(const QString &jmeno, const QString &telo, int cislo)
{
    zapis(control(jmeno) + (cislo == 0 ? QStringLiteral("/run.sh") : QStringLiteral("/run-%1.sh").arg(cislo)),
          telo + QLatin1Char('\n'));
}

void FakeAgent::setCommand(const QString &jmeno, const QString &command, const QString &telo)
{
    zapis(control(jmeno) + QStringLiteral("/command-%1.sh").arg(command), telo + QLatin1Char('\n'));
}

void FakeAgent::setVersion(const QString &jmeno, const QString &text, bool toStderr)
{
    zapis(control(jmeno) + (toStderr ? QStringLiteral("/version-err") : QStringLiteral("/version")), text);
}

void FakeAgent::setBeforeVersion(const QString &jmeno, const QString &telo)
{
    zapis(control(jmeno) + QStringLiteral("/pre-version.sh"), telo + QLatin1Char('\n'));
}

void FakeAgent::setLoginCheck(const QString &jmeno, const QString &telo)
{
    zapis(control(jmeno) + QStringLiteral("/auth.sh"), telo + QLatin1Char('\n'));
}

void FakeAgent::setLoginStatus(const QString &jmeno, int status)
{
    zapis(control(jmeno) + QStringLiteral("/auth-exit"), QString::number(status));
}

int FakeAgent::runCount(const QString &jmeno) const
{
    QFile soubor(control(jmeno) + QStringLiteral("/count"));
    if (!soubor.open(QIODevice::ReadOnly))
        return 0;
    return soubor.readAll().trimmed().toInt();
}

QStringList FakeAgent::arguments(const QString &jmeno, int cislo) const
{
    QFile soubor(control(jmeno) + QStringLiteral("/args-%1").arg(cislo));
    if (!soubor.open(QIODevice::ReadOnly))
        return {};
    QStringList argumenty;
    for (const QByteArray &chunk : soubor.readAll().split('\0'))
        argumenty.append(QString::fromUtf8(chunk));
    if (!argumenty.isEmpty())
        argumenty.removeLast(); // after the last terminator
    return argumenty;
}

QString FakeAgent::runFolder(const QString &jmeno, int cislo) const
{
    QFile soubor(control(jmeno) + QStringLiteral("/cwd-%1").arg(cislo));
    if (!soubor.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(soubor.readAll().trimmed());
}

QString FakeAgent::fixturePath(const QString &nazev)
{
    return QStringLiteral(MIVORA_FIXTURES_DIR "/agents/") + nazev;
}

QString FakeAgent::catFixture(const QString &fixture, bool toStderr)
{
    return QStringLiteral("cat '%1'%2").arg(fixturePath(fixture), toStderr ? QStringLiteral(" >&2") : QString());
}
