#pragma once

#include "ConfinedProbe.h"

#include "LintrelSharedPlatform/async/SharedComputation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

/// The search path the user's login shell would use, extended by the usual
/// tool folders and the package managers' global folders; executable lookup
/// and the environment for children that should behave like a terminal
/// command without colours. The search path is computed once and cached for
/// the life of the instance (the app uses one, shared()); a caller that
/// comes while it is computed waits for that computation instead of
/// starting the login shell again.
///
/// The login shell and the package managers run confined (ConfinedProbe):
/// what their start-up files, the files those source, or a program planted
/// in a tool folder do cannot change anything; only their printed output is
/// read. Where no confinement runs, they do not run, and the search path is
/// the app's own followed by the tool folders.
///
/// The login shell also prints its environment, kept beside the search path:
/// a desktop session often reads none of the shell's start-up files, and what
/// the user exported there for a program (a coding agent's key or state
/// folder) is missing from the app's own environment. Only those who ask for
/// it get any of it (loginEnvironment()); childEnvironment() does not.
class ShellEnvironment
{
public:
    struct FoundProgram {
        QString cesta;   // directory joined with the name
        QString adresar; // the search-path entry, exactly as written
    };

    // Everything read from the outside world, so tests can substitute it.
    struct Sources {
        QProcessEnvironment appEnvironment; // the application's own environment
        QString home;                 // the user's home folder
        // Replaces the built-in tool folders (tests point it at temp folders).
        std::optional<QStringList> knownFolders;
    };

    explicit ShellEnvironment(Sources zdroje);
    ShellEnvironment(const ShellEnvironment &) = delete;
    ShellEnvironment &operator=(const ShellEnvironment &) = delete;

    /// The instance built from the real environment and the home folder the
    /// rest of the app uses ($HOME, as QDir::homePath() reads it).
    static ShellEnvironment &shared();

    /// How the probes are confined (bubblewrap, else Landlock, by default);
    /// tests force the Landlock road or none. Set before the first lookup.
    void setProbeRoad(ConfinedProbe::Road road, const QString &bubblewrap = {});

    [[nodiscard]] QCoro::Task<QString> loginPATH();
    [[nodiscard]] QCoro::Task<std::optional<FoundProgram>> findExecutable(QStringList jmena);
    [[nodiscard]] QCoro::Task<QProcessEnvironment> childEnvironment();
    /// The environment the user's login shell had after its start-up files,
    /// computed and cached with the search path: empty where no shell ran or
    /// it printed none. It holds whatever the user exported, secrets
    /// included: take only the variables needed, and never log it.
    [[nodiscard]] QCoro::Task<QProcessEnvironment> loginEnvironment();
    /// Why the user's login shell could not be read (it could not start,
    /// outlasted its time, or ended before printing what it was asked), in
    /// Czech; empty when it was read, or there is none. Known once
    /// loginPATH() has answered; programs are then looked for without
    /// what the shell's start-up files add.
    [[nodiscard]] QString loginShellProblem();

    QStringList knownToolDirectories() const;
    /// The user's home folder, as the sources give it.
    QString home() const { return m_zdroje.home; }
    static QStringList unique(const QStringList &polozky);
    [[nodiscard]] QCoro::Task<QStringList> packageManagerBins(QString zakladniCesta);
    static std::optional<QString> executableInPath(const QString &jmeno, const QString &cesta);
    static bool isExecutable(const QString &cesta);

    static constexpr double s_probeLimit = 8.0;

private:
    static QStringList rozdel(const QString &cesta);
    /// The variables the login shell printed after `mark` (see loginPATH()).
    static QProcessEnvironment printedEnvironment(const QString &output, const QString &mark);
    /// A confined run of `program` that may also read the folders of the
    /// search path `slozky`.
    ConfinedProbe::Request probe(const QString &program, const QStringList &argumenty, const QProcessEnvironment &env,
                                 const QString &slozky) const;

    Sources m_zdroje;
    ConfinedProbe::Road m_probeRoad = ConfinedProbe::Road::Automatic;
    QString m_bubblewrap; // empty: the system's bwrap
    QMutex m_zamek;       // guards m_cache, m_loginEnvironment and m_loginProblem
    std::optional<QString> m_cache;
    QProcessEnvironment m_loginEnvironment;
    QString m_loginProblem;
    SharedComputation m_computation; // of the search path: done once m_cache holds it
};
