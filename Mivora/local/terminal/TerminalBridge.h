#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QCoro/QCoroTask>
#include <QHash>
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
/// The argument checks are best-effort; the real guard is the sandbox
/// (BubblewrapSandbox): the command sees only the system and the allowed
/// folders, read-only and without the credential stores in them, has no
/// network, no session sockets and no privileges, and ends whole with its
/// time limit. Where bubblewrap cannot run, the interpreters and git are
/// refused, with stricter argument checks and Landlock where the kernel has it.
/// The folder check and the sandbox are prepared off the main thread.
class TerminalBridge
{
public:
    // The cases of Chyba.
    enum class ErrorCase { zakazanyProgram, vyzadujePotvrzeni, mimoPovolene, podezreleArgumenty, unchecked };

    class Chyba : public lintrel::ErrorOf<ErrorCase>
    {
    public:
        Chyba(Case errorCase, QString text);
        QString text() const { return m_text; }
        QString popis() const;

    private:
        QString m_text;
    };

    struct Vysledek {
        QString vystup; // first 6,000 characters of standard output
        QString chyby;  // first 2,000 characters of standard error
        qint32 navratovyKod = 0;
    };

    enum class Mode {
        Automatic,    // bubblewrap when it runs here, else the fallback
        WithoutBubblewrap, // the fallback: interpreters and git refused
    };

    // What a run depends on besides its arguments; tests substitute it.
    struct Environment {
        ShellEnvironment *shell = nullptr; // nullptr: ShellEnvironment::shared()
        Mode mode = Mode::Automatic;
        double limit = 60.0;
        QString bubblewrap;                        // empty: the system's bwrap
        qint64 memoryLimit = 2LL * 1024 * 1024 * 1024; // bytes of data per process, and per command in a cgroup
        int processLimit = 512;                    // processes per command, where a pids cgroup is writable
        qint64 entryLimit = 200000;              // entries the folder check examines per folder
        // Further programs (name -> absolute path) that count as allowed but,
        // like the interpreters, only ever run inside the sandbox.
        QHash<QString, QString> extraPrograms;
    };

    static const QSet<QString> &povoleneProgramy();
    static const QSet<QString> &gitJenProCteni();
    static const QSet<QString> &vyzadujePotvrzeniPrikazy();
    /// Whether commands run inside bubblewrap. Blocks on a first trial of
    /// bubblewrap; call it off the main thread.
    static bool maSandbox(const Environment &prostredi);

    [[nodiscard]] static QCoro::Task<Vysledek> spustit(QString program, QStringList argumenty, std::optional<QString> slozka,
                                         const Slozky *slozky, ProcessRunner *runner, Environment prostredi);
    [[nodiscard]] static QCoro::Task<Vysledek> spustit(QString program, QStringList argumenty, std::optional<QString> slozka,
                                         const Slozky *slozky, ProcessRunner *runner);

    /// The checks that run before anything is started (steps 1 to 5); throws
    /// the refusal. Returns the working folder.
    static QString check(const QString &jmeno, const QStringList &argumenty, const std::optional<QString> &slozka,
                                const Slozky &slozky, bool sandbox, const QHash<QString, QString> &extraPrograms = {});

    /// The first `pocet` user-perceived characters (grapheme clusters).
    static QString orizni(const QString &text, int pocet);
};
