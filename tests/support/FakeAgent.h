#pragma once

#include "ShellEnvironment.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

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
    /// An empty folder to work in.
    [[nodiscard]] QString projekt() const;

    /// Installs the program `jmeno` ("codex" or "claude").
    void instaluj(const QString &jmeno);
    /// The `sh` body of run `cislo` (1-based; 0 = every run without its own).
    void nastavBeh(const QString &jmeno, const QString &telo, int cislo = 0);
    /// What "--version" prints (standard output unless `naChybovy`); nothing by default.
    void nastavVerzi(const QString &jmeno, const QString &text, bool naChybovy = false);
    /// A body run before "--version" answers (e.g. "sleep 1").
    void nastavPredVerzi(const QString &jmeno, const QString &telo);
    /// The exit status of "auth status --json" (0 by default).
    void nastavPrihlaseni(const QString &jmeno, int status);

    [[nodiscard]] int pocetBehu(const QString &jmeno) const;
    [[nodiscard]] QStringList argumenty(const QString &jmeno, int cislo) const;
    [[nodiscard]] QString slozkaBehu(const QString &jmeno, int cislo) const;

    /// `cat` of a recorded fixture of the real programs, as a body line.
    [[nodiscard]] static QString vypis(const QString &fixture, bool naChybovy = false);
    [[nodiscard]] static QString cestaFixture(const QString &nazev);

private:
    [[nodiscard]] QString ridici(const QString &jmeno) const;
    void zapis(const QString &cesta, const QString &obsah) const;

    QTemporaryDir m_slozka;
    std::unique_ptr<ShellEnvironment> m_shell;
};
