#pragma once

#include "UserFacingError.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class ProcessRunner;
class ShellEnvironment;
class Slozky;

/// Runs one command-line program for the phone: only programs that look at
/// things, in an allowed folder, for at most 60 seconds. Refusals carry a
/// complete Czech sentence.
///
/// The argument checks are best-effort; the real guard is the confinement
/// (Uzavreni): with Landlock the child can read only the allowed folders (not
/// the credential stores in them) and the system, write nothing and open no
/// TCP connection. Without Landlock the interpreters and git are refused.
class TerminalBridge
{
public:
    class Chyba : public std::exception, public lintrel::UserFacingError
    {
    public:
        enum class Druh { zakazanyProgram, vyzadujePotvrzeni, mimoPovolene, podezreleArgumenty };
        Chyba(Druh druh, QString text);
        Druh druh() const { return m_druh; }
        QString text() const { return m_text; }
        QString popis() const;
        const char *what() const noexcept override { return m_utf8.constData(); }

    private:
        Druh m_druh;
        QString m_text;
        QByteArray m_utf8;
    };

    struct Vysledek {
        QString vystup; // first 6,000 characters of standard output
        QString chyby;  // first 2,000 characters of standard error
        qint32 navratovyKod = 0;
    };

    enum class Rezim {
        Automaticky,   // Landlock when the kernel has it, else the fallback
        BezLandlocku,  // the fallback: interpreters and git refused
    };

    // What a run depends on besides its arguments; tests substitute it.
    struct Prostredi {
        ShellEnvironment *shell = nullptr; // nullptr: ShellEnvironment::sdilene()
        Rezim rezim = Rezim::Automaticky;
        double limit = 60.0;
    };

    static const QSet<QString> &povoleneProgramy();
    static const QSet<QString> &gitJenProCteni();
    static const QSet<QString> &vyzadujePotvrzeniPrikazy();
    static bool maLandlock(Rezim rezim);

    [[nodiscard]] static QCoro::Task<Vysledek> spustit(QString program, QStringList argumenty, std::optional<QString> slozka,
                                         const Slozky *slozky, ProcessRunner *runner, Prostredi prostredi);
    [[nodiscard]] static QCoro::Task<Vysledek> spustit(QString program, QStringList argumenty, std::optional<QString> slozka,
                                         const Slozky *slozky, ProcessRunner *runner);

    /// The checks that run before anything is started (steps 1 to 5); throws
    /// the refusal. Returns the working folder.
    static QString zkontrolovat(const QString &jmeno, const QStringList &argumenty, const std::optional<QString> &slozka,
                                const Slozky &slozky, bool landlock);

    /// The first `pocet` user-perceived characters (grapheme clusters).
    static QString orizni(const QString &text, int pocet);
};
