#pragma once

#include "ProcessRunner.h"
#include "VysledekProcesu.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

/// Runs one of the app's own probes (the login shell, a package manager, a
/// coding agent's version or login check) confined like a terminal command:
/// the system and the home read-only, the credential stores of the deny list
/// hidden where they lie in the home, no network and no Unix sockets, and
/// nothing writable but a private scratch folder that is thrown away
/// afterwards (its TMPDIR). Whatever the home's start-up files, the files
/// they source, or a program planted in a tool folder try to change, they
/// change nothing; the app takes nothing from a probe but what it prints.
///
/// Inside bubblewrap where it runs (the terminal commands' profile: its own
/// user, mount, network and PID namespaces, the seccomp filter, a private
/// /tmp), else under Landlock and the same filter with a scratch folder of
/// its own in the temporary folder. Where neither runs, the probe does not
/// run at all.
class ConfinedProbe
{
public:
    enum class Road {
        Automatic,         // bubblewrap when it runs here, else Landlock
        WithoutBubblewrap, // Landlock only
        Unavailable,       // as if neither could run
    };

    struct Request {
        QString program; // absolute path
        QStringList arguments;
        QProcessEnvironment environment; // TMPDIR is replaced by the scratch folder
        double timeout = 8.0;
        QString home; // bound read-only, its credential stores hidden
        // Folders the probe may also read and run from (a search path's):
        // those in the home or the system are already there.
        QStringList readable;
        // Entries the deny list names that stay readable (an agent's own
        // login, for its login check).
        QStringList visible;
        Road road = Road::Automatic;
        QString bubblewrap; // empty: the system's bwrap
    };

    /// Runs the probe through `runner` and returns its result; std::nullopt
    /// when neither road can confine it here, and then nothing ran. Throws
    /// what ProcessRunner::spustit throws when the program cannot be started.
    [[nodiscard]] static QCoro::Task<std::optional<VysledekProcesu>> run(ProcessRunner *runner, Request request);

    /// One program of several run in one confinement.
    struct Step {
        QString program; // absolute path
        QStringList arguments;
        double timeout = 8.0;
    };

    /// Runs `steps` one after another in a single confined process (a POSIX
    /// shell inside the confinement, so one sandbox starts instead of one per
    /// program), with the request's environment and readable folders and
    /// each program's own folders. Each step has its own time limit, and
    /// its output and error are kept apart, each cut at s_stepOutputLimit
    /// bytes. The results come in the steps' order: std::nullopt for a step
    /// whose program could not be started (or that the whole run's limit
    /// cut off). The outer std::nullopt: nothing confines here, nothing ran.
    /// Throws what ProcessRunner::spustit throws when the shell cannot start.
    [[nodiscard]] static QCoro::Task<std::optional<QList<std::optional<VysledekProcesu>>>>
    runSteps(ProcessRunner *runner, Request request, QList<Step> steps);

    static constexpr qsizetype s_stepOutputLimit = 256 * 1024;

    /// Whether a probe can be confined on `road` here. Blocks on a first
    /// trial of bubblewrap; call it off the main thread.
    static bool available(Road road, const QString &bubblewrap);
};
