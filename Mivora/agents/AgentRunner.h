#pragma once

#include "AgentAdapter.h"
#include "AgentRunnerEnvironment.h"

#include "LintrelShared/protocol/AgentStatus.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/crypto/SecretArray.h"
#include "ProcessRunner.h"
#include "LintrelShared/base/ErrorOf.h"
#include "LintrelShared/base/Uuid.h"
#include "LintrelSharedPlatform/async/SharedComputation.h"

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class AgentSecrets;
struct PendingAgentSecrets;
class ShellEnvironment;
namespace lintrel {
class KeyringWatch;
}

/// Runs the coding agents: tells whether one is installed and usable, runs
/// one task at a time in a folder (continuing the agent's earlier session
/// there when it still exists) and stops what runs. The remembered sessions
/// live in memory only; the task history keeps them on disk.
///
/// Each run works on a private state of its own (AgentPrivateState), taken
/// into the user's after it. Before its first probe or task it takes in
/// what runs the app did not live to finish left, and carries out the
/// records of what to put back that an earlier version left (AgentStateGuard),
/// reading their key from the keychain only while one waits.
///
/// Main thread only. A run's standard output is read, split into lines and
/// cleaned on a thread of the run's own (LineWorker), which hands progress
/// over as a queued call: the main thread never touches a line.
class AgentRunner : public QObject
{
    Q_OBJECT

public:
    /// The running task, as the status and the window show it.
    struct Bezici {
        QString requestID;
        lintrel::Uuid workItemID;
        QString nastroj;
        lintrel::Date zacatek;
        std::optional<QString> prubeh;

        bool operator==(const Bezici &) const = default;
    };

    /// The cases of Chyba.
    enum class ErrorCase {
        zaneprazdneno,
        neznamyNastroj,
        nenainstalovano,
        slozkaNeexistuje,
        prazdnaInstrukce,
        cannotConfine,
        signInNeeded
    };

    /// The runner's own refusals; what() is the Czech text shown to the user.
    class Chyba : public lintrel::ErrorOf<ErrorCase>
    {
    public:
        static Chyba zaneprazdneno(const QString &nastroj);
        static Chyba neznamyNastroj(const QString &nastroj);
        static Chyba nenainstalovano(const QString &zprava);
        static Chyba slozkaNeexistuje(const QString &cesta);
        static Chyba prazdnaInstrukce();
        /// No sandbox can hold the agent here; `text` says why.
        static Chyba cannotConfine(const QString &text);
        /// The agent's sign-in ended and could not be refreshed; `text`
        /// says how to sign in again.
        static Chyba signInNeeded(const QString &text);

    private:
        Chyba(Case errorCase, std::string text) : ErrorOf(errorCase, std::move(text)) {}
    };

    using Environment = AgentRunnerEnvironment;

    using NaText = std::function<void(const QString &)>;

    /// A text an output line gives (an answer, an error, a session) is kept
    /// to this many UTF-16 units, a progress text to s_progressLimit; the
    /// rest is cut off at a character's boundary and an ellipsis added.
    static constexpr qsizetype s_textLimit = 64 * 1024;
    static constexpr qsizetype s_progressLimit = 400;

    explicit AgentRunner(Environment prostredi = Environment(), QObject *parent = nullptr);
    ~AgentRunner() override;

    /// What a detection asks the agent's program: its version and, for
    /// Claude Code, its login (what the status shows); or only what decides
    /// whether a task may start (the login), as a task's start does once
    /// it has found the sandbox usable itself.
    enum class Probes { All, WhatATaskNeeds };

    /// The environment an agent's probes and runs start from: a terminal
    /// command's, with the agents' own variables (keys, state folders,
    /// providers') from the user's login shell. Never throws.
    [[nodiscard]] QCoro::Task<QProcessEnvironment> agentsEnvironment();

    /// Makes known where the user keeps the agents' state, as the login
    /// shell and the app's own environment name it, to the file tools and
    /// the folder checks of the terminal and the agents' sandbox
    /// (SouboryBridge::setAgentStatePlaces), which hide it. The login shell
    /// is read once; every caller that comes meanwhile waits for that
    /// reading. Never throws.
    [[nodiscard]] QCoro::Task<> statePlacesKnown();

    /// Whether the agent is installed and usable. Never throws.
    [[nodiscard]] QCoro::Task<lintrel::AgentStatus> zjisti(QString nastroj, Probes probes = Probes::All);

    /// Runs one task; returns the answer and the run's session id. Throws
    /// Chyba, lintrel::LintrelError (cancelled, timedOut, toolFailed) or the
    /// process runner's launch failure. `naRelaci` and `naPrubeh` run on
    /// the main thread.
    [[nodiscard]] QCoro::Task<std::pair<QString, std::optional<QString>>>
    spustUkol(QString nastroj, QString instrukce, QString slozka, QString requestID, lintrel::Uuid workItemID,
              std::optional<QString> predchoziRelace, NaText naRelaci, NaText naPrubeh);

    /// Stops whatever task runs, whichever tool. A start still in detection
    /// is stopped before its agent starts. True when something was stopped.
    bool zrus();

    [[nodiscard]] const std::optional<Bezici> &bezici() const { return m_bezici; }
    /// True from a start's first check until it ends, detection included.
    [[nodiscard]] bool zaneprazdneno() const { return m_rezervace.has_value(); }
    [[nodiscard]] ProcessRunner *proces() const { return m_proces.get(); }

    /// Whether the last run of `tool` failed on its sign-in (or its refresh
    /// before the run did): detection says so until a run succeeds or the
    /// user's login file is another than the one that failed.
    [[nodiscard]] bool signInNeeded(const QString &tool) const { return m_signInNeeded.count(tool) > 0; }
    /// What detection says of an agent whose sign-in is needed (Czech).
    [[nodiscard]] static QString signInProblem(const QString &tool);

Q_SIGNALS:
    /// `bezici` was set, cleared, or its progress changed.
    void beziciChanged();
    /// signInNeeded(tool) changed.
    void signInNeededChanged(const QString &tool);

private:
    struct Prubeh;
    struct Reservation {
        QString nastroj;
        bool cancelled = false;
    };

    struct Readiness;
    /// The first step of every probe and task, shared by those that come
    /// while it runs (done again while an earlier version's record waits
    /// for its key). Never throws.
    [[nodiscard]] QCoro::Task<> ready();
    /// What earlier runs left, taken in on a pool thread once ready() is
    /// done; and the wait of a task for it.
    [[nodiscard]] static QCoro::Task<> takeLeftovers(std::shared_ptr<Readiness> state,
                                                     std::shared_ptr<const std::atomic_bool> ending);
    [[nodiscard]] QCoro::Task<> leftoversTaken();
    struct Prepared;
    /// A run's sandbox and the logins to clean its output of, made off the
    /// main thread; `relace` is the session it resumes.
    [[nodiscard]] QCoro::Task<Prepared> prepareRun(std::shared_ptr<const AgentAdapter> adapter, QString program,
                                                   QString instrukce, QString slozka, std::optional<QString> relace);
    /// One run; `prepared`, when given, is its preparation already under way.
    /// `start` counts the starts the sandbox lost to the user's own program.
    [[nodiscard]] QCoro::Task<Prubeh> jedenBeh(std::shared_ptr<const AgentAdapter> adapter, QString program,
                                               QString instrukce, QString slozka, std::optional<QString> relace,
                                               NaText naPrubeh, std::optional<QCoro::Task<Prepared>> prepared,
                                               int start = 1);
    void uvolni();
    static std::function<void(QByteArrayView)> obsluhaRadku(std::shared_ptr<const AgentAdapter> adapter,
                                                            std::shared_ptr<struct SberatelZprav> sber,
                                                            ProcessRunner *beh,
                                                            std::shared_ptr<PendingAgentSecrets> secrets,
                                                            QPointer<AgentRunner> self, NaText naPrubeh);
    static std::function<void()> passOnProgress(std::shared_ptr<struct SberatelZprav> collected,
                                                QPointer<AgentRunner> self, NaText naPrubeh);
    void setBezici(std::optional<Bezici> hodnota);
    ShellEnvironment &shell() const;
    /// Marks `tool` as needing a sign-in, remembering the user's login file
    /// as it is now (found with `env`), or clears the mark.
    void setSignInNeeded(const QString &tool, bool needed, const QProcessEnvironment &env);
    /// Whether the mark of `tool` still holds: the user's login file is the
    /// one that failed. A mark that no longer holds is cleared.
    bool signInStillNeeded(const QString &tool, const QProcessEnvironment &env);

    Environment m_prostredi;
    std::shared_ptr<Readiness> m_readiness;
    /// Set when the runner goes: an intake on a pool thread stops waiting
    /// for a lock then.
    const std::shared_ptr<std::atomic_bool> m_ending = std::make_shared<std::atomic_bool>(false);
    SharedComputation m_placesKnown;                // statePlacesKnown()'s one reading
    QPointer<lintrel::KeyringWatch> m_keyringWatch; // while an earlier version's record waits for its key
    std::map<QString, std::shared_ptr<const AgentAdapter>> m_adaptery;
    std::shared_ptr<ProcessRunner> m_proces;
    AgentSandbox::Plan *m_plan = nullptr; // the running task's sandbox, in its coroutine
    std::optional<Bezici> m_bezici;
    std::optional<Reservation> m_rezervace;
    /// The last login check Claude Code passed: what it depended on, and
    /// when. A task's start within a few minutes, with none of that
    /// changed, needs no new check (a confined process of its own).
    struct LoginCheck {
        QByteArray basis;
        qint64 at = 0; // monotonic milliseconds
    };
    std::optional<LoginCheck> m_loginCheck;
    std::map<QString, QString> m_relace;
    /// The agents whose sign-in is needed, each with a hash of the user's
    /// login file when it failed.
    std::map<QString, QByteArray> m_signInNeeded;
};
