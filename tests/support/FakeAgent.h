#pragma once

#include "AgentRunnerEnvironment.h"
#include "ShellEnvironment.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

/// Fake coding-agent programs on a search path of their own. Each installed
/// program ("codex", "claude") is a small shell script that answers
/// "--version" and "auth status", records the arguments and the working
/// folder of every run, and then runs the script body set for that run (or
/// the default body): print fixture lines, write to standard error, sleep,
/// ignore SIGTERM, exit with a status.
class FakeAgent
{
public:
    FakeAgent();
    ~FakeAgent();

    /// A search path holding only the fake programs; no login shell.
    [[nodiscard]] ShellEnvironment &shell() const { return *m_shell; }
    /// The home folder the fake programs see (it holds them, and the project).
    [[nodiscard]] QString home() const;
    /// An empty folder to work in.
    [[nodiscard]] QString project() const;
    /// Adds a variable to the user's environment; call before shell() is used.
    void addEnvironment(const QString &key, const QString &value);
    /// The user's login shell exports `variables`, as ~/.profile would, and
    /// the app's own environment has none of them; call before shell() is
    /// used.
    void exportInLoginShell(const QList<std::pair<QString, QString>> &variables);
    /// Lets a confined fake agent read the fixtures and write its records.
    void confine(AgentRunnerEnvironment &appEnvironment) const;

    /// Installs the program `jmeno` ("codex" or "claude").
    void install(const QString &jmeno);
    /// The `sh` body of run `cislo` (1-based; 0 = every run without its own).
    void setRun(const QString &jmeno, const QString &telo, int cislo = 0);
    /// What "--version" prints (standard output unless `toStderr`); nothing by default.
    void setVersion(const QString &jmeno, const QString &text, bool toStderr = false);
    /// A body run before "--version" answers (e.g. "sleep 1").
    void setBeforeVersion(const QString &jmeno, const QString &telo);
    /// A body run before "auth status --json" answers; it may end the check
    /// with its own status ("exit 1"). The check runs confined: it may read
    /// the control folder (as "$d"), not write it.
    void setLoginCheck(const QString &jmeno, const QString &telo);
    /// The `sh` body run for the command `command` (the first argument,
    /// "plugin" say) instead of a run; not counted as a run.
    void setCommand(const QString &jmeno, const QString &command, const QString &telo);
    /// The exit status of "auth status --json" (0 by default).
    void setLoginStatus(const QString &jmeno, int status);

    [[nodiscard]] int runCount(const QString &jmeno) const;
    [[nodiscard]] QStringList arguments(const QString &jmeno, int cislo) const;
    [[nodiscard]] QString runFolder(const QString &jmeno, int cislo) const;

    /// `cat` of a recorded fixture of the real programs, as a body line.
    [[nodiscard]] static QString catFixture(const QString &fixture, bool toStderr = false);
    [[nodiscard]] static QString fixturePath(const QString &nazev);

private:
    [[nodiscard]] QString control(const QString &jmeno) const;
    void zapis(const QString &cesta, const QString &obsah) const;

    QTemporaryDir m_slozka;
    QProcessEnvironment m_environment;
    std::unique_ptr<ShellEnvironment> m_shell;
};
