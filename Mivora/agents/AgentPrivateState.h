#pragma once

#include "StateFiles.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The state one agent run works on instead of the user's own.
///
/// Each run gets a folder of its own (CLAUDE_CONFIG_DIR for Claude Code,
/// CODEX_HOME for Codex; both programs keep their whole state there), so
/// nothing a run writes reaches the user's ~/.claude, ~/.claude.json or
/// ~/.codex while it lasts. In it:
/// - what a run only reads of the user's state (settings, instructions,
///   agents, commands, hooks, plugins...) is a link to the user's entry,
///   which the sandbox grants read-only (`readable`), and what a link in
///   those entries leads to stays read-only wherever it lies (`guarded`);
/// - what a run writes starts empty, but for copies of the login, of
///   ~/.claude.json and of the transcript of the session it resumes.
///
/// After the run AgentStateIntake takes into the user's state only what the
/// user's own program and "Continue in ..." need, from what the app wrote
/// beside the folder (out of the run's reach) when it made it. A run whose
/// intake failed, or that the app did not live to finish, is taken in at the
/// next start (`finishLeftovers`).
///
/// Every run's folder lies in the app's runtime folder, hidden from every
/// agent but its own run, readable by the user alone.
class AgentPrivateState
{
public:
    ~AgentPrivateState();
    AgentPrivateState(const AgentPrivateState &) = delete;
    AgentPrivateState &operator=(const AgentPrivateState &) = delete;

    /// Where the runs' folders lie.
    static QString runsFolder();
    /// Where a run's copy of the session it resumes lies instead, in a
    /// folder named as the run's, when the runs' folder holds its files in
    /// memory (a desktop's runtime folder is a tmpfs): on the disk, in the
    /// app's own cache, hidden from every other run.
    static QString asideFolder();
    /// A new run's folder, not made yet (no file system access): the
    /// private state will be its `state` folder (stateFolder).
    static QString reserve();
    static QString stateFolder(const QString &run);
    /// Makes the folder of `run` and its state folder, readable by the user
    /// alone, where they are missing.
    static bool makeFolder(const QString &run);
    /// The variable that points `tool` at its state folder.
    static QString variable(const QString &tool);

    /// Where the user's own program keeps its state: the folder that
    /// variable names in the user's environment, else ~/.codex or ~/.claude;
    /// and Claude Code's configuration, in that folder when the variable
    /// names one, else ~/.claude.json (empty for Codex).
    struct UserState {
        QString folder;
        QString config;
    };
    static UserState userState(const QString &tool, const QString &home, const QProcessEnvironment &environment);

    /// Makes the private state of a run of `tool` ("codex", "claude-code")
    /// in `run` (from reserve()) from the user's state (userState, with the
    /// user's `environment`), with the transcript of `session` when it
    /// resumes one, for a run in `workFolder`. nullptr when it cannot be
    /// made, and nothing of it left; `tooLarge` then names what was too
    /// large to look through, or is empty, and `reason`, when given, says
    /// in Czech why it could not be made when that is known.
    /// `tooLargeSession` is then set when the session to resume can never be
    /// copied for a run (larger than a run may copy, or than the whole
    /// runtime folder), so that a run can only go on in a new one.
    static std::unique_ptr<AgentPrivateState> make(const QString &tool, const QString &home, const QString &run,
                                                   const std::optional<QString> &session, QString *tooLarge,
                                                   const QProcessEnvironment &environment = QProcessEnvironment(),
                                                   const QString &workFolder = QString(), QString *reason = nullptr,
                                                   bool *tooLargeSession = nullptr);

    /// The links in the user's state of `tool` (userState with the user's
    /// `environment`) and where they lead: the state folder's and the
    /// configuration's own, the entries' and, inside what a run only reads,
    /// those at any depth; each link by its own name, and where it leads as
    /// written and as resolved. False past the bounds, with `tooLarge`
    /// naming the entry.
    static bool linkTargets(const QString &tool, const QString &home, const QProcessEnvironment &environment,
                            QStringList *targets, QString *tooLarge = nullptr);

    [[nodiscard]] QString folder() const;
    [[nodiscard]] QString tool() const { return m_tool; }
    /// The user's entries the run reads through its links: granted read-only.
    [[nodiscard]] QStringList readable() const { return m_readable; }
    /// The run's own folder outside its state, where the copy of the
    /// session it resumes lies on the disk (asideFolder); empty when the
    /// copy lies in the state folder. Granted like the state folder.
    [[nodiscard]] QString aside() const { return m_aside; }
    /// The links among the user's entries and inside those read, and where
    /// they lead: read-only wherever they lie.
    [[nodiscard]] QStringList guarded() const { return m_guarded; }

    /// When finish removes a taken-in run's folder: before it returns, or
    /// after, on a pool thread, so that the run's answer need not wait.
    enum class Removal { Now, Later };

    /// A session the run reported: its transcript is taken in.
    void reported(const QString &session);

    /// After every process of the run has ended: takes into the user's state
    /// what it needs, then removes the folder. When the intake fails, the
    /// folder is kept for a later try and `failure` says why; `notes` gets
    /// what the user should be told of the intake (in Czech).
    /// Claude Code's lock on its configuration is waited for as `lockWait`
    /// says.
    bool finish(QString *failure, Removal removal = Removal::Now, QStringList *notes = nullptr,
                const StateFiles::Wait &lockWait = StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait));

    /// At start and before each task: takes in what earlier runs left (the
    /// app was killed, or an intake failed), and removes their folders.
    /// The number of runs whose intake still fails; `failures`, when given,
    /// gets what each could not take in and why (AgentStateIntake::takeIn).
    /// `lockWait` bounds the waits for Claude Code's lock of the whole pass.
    static int
    finishLeftovers(QStringList *failures = nullptr,
                    const StateFiles::Wait &lockWait = StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait));

    /// Removes the entry `name` of the folder `at`, at any depth, without
    /// following a link: false when something stayed.
    static bool removeAt(int at, const QByteArray &name);

private:
    AgentPrivateState() = default;

    QString m_tool;
    QString m_run;
    QString m_aside;
    QStringList m_readable;
    QStringList m_guarded;
    QStringList m_sessions; // reported by the run
    bool m_finished = false;
    bool m_removing = false; // the folder is removed on a pool thread, in use till then
};
