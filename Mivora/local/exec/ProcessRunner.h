#pragma once

#include "VysledekProcesu.h"

#include <QCoro/QCoroTask>
#include <QMutex>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

/// Starts one child program, collects its output, enforces a time limit and
/// lets other code cancel it. One instance per child process; the caller keeps
/// it when it wants to cancel later.
///
/// The child runs in its own session (setsid), so every signal goes to its
/// whole process group: grandchildren that inherited the pipes end with it and
/// cannot keep a run from returning. Standard input is the null device.
///
/// Output kept in memory is capped per stream (outputLimit); the pipes are
/// still drained to the end so the child never blocks on a full pipe. The
/// line callback gets whole lines split at the newline byte and then decoded,
/// so a UTF-8 character split across reads arrives intact.
class ProcessRunner final : public QObject
{
    Q_OBJECT
public:
    using NaRadek = std::function<void(const QString &)>;
    // Runs in the child between fork and exec, after setsid; only
    // async-signal-safe calls are allowed there. Returns false to abort the
    // child (it exits with status 126 before exec).
    using ChildSetup = std::function<bool()>;

    static constexpr qsizetype s_defaultOutputLimit = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds s_killDelay{4000}; // between SIGTERM and SIGKILL

    /// Where the delay before SIGKILL is measured; tests pass their own so
    /// they need not wait for it in real time.
    class Clock
    {
    public:
        virtual ~Clock() = default;
        /// Calls `akce` on `kontext`'s thread once `prodleva` has passed;
        /// never once `kontext` is gone.
        virtual void after(std::chrono::milliseconds prodleva, QObject *kontext, std::function<void()> akce) = 0;
        /// The monotonic clock of the event loop.
        static Clock &real();
    };

    explicit ProcessRunner(QObject *parent = nullptr);
    explicit ProcessRunner(Clock &clock, QObject *parent = nullptr);
    ~ProcessRunner() override;

    /// Runs `binary` (an absolute path, no PATH lookup) with `args` and the
    /// complete environment `env`. Throws lintrel::LintrelError::toolFailed
    /// when the program cannot be started; everything else is in the result.
    [[nodiscard]] QCoro::Task<VysledekProcesu> spustit(QString binary, QStringList args, std::optional<QString> cwd,
                                         QProcessEnvironment env, double timeout, NaRadek naRadek = {},
                                         ChildSetup childSetup = {});

    /// Cancels a running child: SIGTERM to its group now, SIGKILL 4 s later if
    /// it still runs. True when a running (or starting) child was found; a
    /// starting one gets the signals as soon as it runs. Any thread.
    bool zrus();
    /// SIGTERM to a running child's group without marking the run cancelled
    /// and without a later SIGKILL. Any thread, also from the line callback.
    void ukoncit();

    /// Bytes kept per stream (and for one unfinished line); more is read and dropped.
    void setOutputLimit(qsizetype limit) { m_outputLimit = limit; }
    /// Whether standard output read through a line callback is also kept in
    /// the result (by default it is). A caller that wants the lines alone
    /// spares its copy, and its decoding on the caller's thread at the end.
    void setKeepLinedOutput(bool keep) { m_keepLinedOutput = keep; }

    /// Standard output goes to `descriptor`, the write end of a pipe the
    /// caller reads itself (on a thread of its own, as fast as it handles
    /// what it reads): nothing of it is read, handed on or kept here. The
    /// runner takes the descriptor for its next run and closes it once the
    /// child has it.
    void setStandardOutput(int descriptor);

    /// The signal that ends the child for good, 4 s after SIGTERM (SIGKILL
    /// by default). A child that ends a tree of its own on another signal
    /// names it: SIGKILL would leave that tree behind.
    void setKillSignal(int signal) { m_killSignal = signal; }

    /// The running child's process id, 0 when none runs. Any thread.
    [[nodiscard]] qint64 processId();

private:
    static void signalGroup(qint64 pid, int signal);
    void naplanujZabiti(qint64 pid, quint64 beh);

    Clock &m_clock;
    QMutex m_zamek; // guards the five fields below
    qint64 m_pid = 0; // process group of the running child, 0 when none
    quint64 m_beh = 0; // counts launches, so a late SIGKILL never hits a later run
    bool m_zrusenoUzivatelem = false;
    bool m_startuje = false; // started, but the child's id not yet known here
    bool m_ukoncitPoStartu = false; // ukoncit came while starting
    qsizetype m_outputLimit = s_defaultOutputLimit;
    bool m_keepLinedOutput = true;
    int m_standardOutput = -1; // the caller's pipe, for the next run
    int m_killSignal = SIGKILL;
};
