#pragma once

#include "AgentPrivateState.h"
#include "ConfinedProbe.h"
#include "ProcessRunner.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Cgroup;

/// Confines one coding-agent process the way a terminal command is confined
/// (bubblewrap where it runs, else Landlock), with what an agent needs:
/// - the host's network (its model's API) and name lookups; no Unix sockets;
/// - its working folder writable, and a private state of its own (Codex's
///   CODEX_HOME, Claude Code's CLAUDE_CONFIG_DIR) instead of the user's
///   ~/.codex, ~/.claude and ~/.claude.json, which it never writes: what the
///   program only reads there leads to the user's entries, read-only and
///   examined like any folder it reads (never the home, a folder above it
///   or above the working folder); what a link in either agent's state
///   leads to stays read-only wherever it lies, and after the run only what
///   the user's own program needs is taken in (AgentPrivateState,
///   AgentStateIntake); nor may it rename, replace or remove any name the
///   user's agents pass through on the way there, nor add beside what they
///   read (StatePins);
/// - no link or move of a file into another folder (Landlock) or another
///   bound folder (bubblewrap);
/// - the system read-only with its secrets masked, the rest of the home
///   folder hidden except the login shell's search-path folders that hold
///   programs, and every folder on the way to the agent's executable through
///   its links with the node_modules folders around them, and a version
///   manager's own folder above its shims (read-only, also inside its
///   folder; never the home, a folder above it or above the working folder,
///   nor a credential store);
/// - hidden wherever they lie, the working folder included: the credential
///   stores, this app's configuration and data, the other agent's state;
///   read-only inside the working folder: the home's shell start-up files,
///   ~/.config, ~/.local and the configuration and data homes, which would
///   otherwise run the agent's code for the user or for this app later; and
///   where the working folder holds the home, every hidden entry of the home
///   at any depth, with no new entry at the top of the home;
/// - caches in its scratch folder, thrown away after the run;
/// - of the user's environment, the terminal's few variables and the
///   proxies, the agent's own variables and what its configuration names for
///   its model provider; nothing of the other agent's
///   (ProviderVariables::forAgent);
/// - the user's own uid, no new privileges, death with the app, its own
///   session, under a reaper that ends every process of the run before
///   anything is put back (AgentReaper); under bubblewrap a PID namespace
///   too, and a cgroup where one can be made.
/// Both agents are refused a folder that holds the home: there Claude Code's
/// commands would reach its own login and the files the user's shell sources
/// outside the hidden entries, and Codex's own sandbox for its commands,
/// bubblewrap, must create entries at the top of the folder it lets them
/// write. Codex is refused the Landlock road too: bubblewrap cannot mount
/// there, so none of its commands would run while the task reports success.
class AgentSandbox
{
public:
    // The roads of the app's probes: bubblewrap when it runs here, else
    // Landlock; Landlock only; or as if neither could run.
    using Mode = ConfinedProbe::Road;

    struct Request {
        QString tool;    // "codex" or "claude-code"
        QString program; // absolute path of the agent's executable
        QStringList arguments;
        QString workDir;
        QString home;                    // the home folder the rest of the app uses
        QString searchPath;              // the login shell's search path
        QProcessEnvironment environment; // the login shell's child environment
        Mode mode = Mode::Automatic;
        QString bubblewrap;        // empty: the system's bwrap
        QStringList extraReadOnly; // for tests: further folders to read
        QStringList extraWritable; // for tests: further folders to write
        qint64 entryLimit = 200000;
        bool cgroup = true; // tests: false, as where none can be made
        int landlockAbi = 0; // tests: the kernel's Landlock ABI as if it were this (0: the kernel's own)
        QString reaper;      // tests: the reaper's executable (empty: the app's own)
        QString stateRun;    // the run's folder (AgentPrivateState::reserve); empty: a new one
        std::optional<QString> session; // the session the run resumes
    };

    struct Plan {
        QString refusal; // not empty: the agent must not start; the reason in Czech
        QString program; // what to start: the run's reaper, which starts bubblewrap or the agent
        QStringList arguments;
        QProcessEnvironment environment;
        ProcessRunner::ChildSetup setup;
        std::shared_ptr<Cgroup> group;
        QString scratch; // a private temporary folder to remove afterwards
        bool bubblewrap = false;
        std::shared_ptr<AgentPrivateState> state; // the run's own state, taken in after the run
        QStringList leftovers;                    // what earlier runs' intakes still could not take in, and why
        QString sessionTooLarge;                  // why the session to resume can never be copied for a run (refused)
    };

    /// Why no agent (with `tool`: that agent) can be confined here, or empty.
    /// Blocks on a first trial of bubblewrap; call it off the main thread.
    static QString unavailable(Mode mode, const QString &bubblewrap, const QString &tool = QString());

    /// The same, and whether a run could be ended whole here: its reaper
    /// can run, and on the Landlock road, where the kernel does not keep
    /// the agent's signals inside its domain, a cgroup can be made (else the
    /// agent could end its reaper). What the status shows and a task says.
    static QString unavailable(const Request &request);

    /// The environment a run of `request` gets, but for its temporary folder.
    static QProcessEnvironment environmentOf(const Request &request);

    /// Prepares one run. Blocks (the trial, the folder checks); call it off
    /// the main thread.
    static Plan prepare(const Request &request);

    /// After the run, once its reaper has ended (and with it every process
    /// of the run): takes the run's state in and removes its scratch folder.
    /// Empty, or why the intake failed (the state is kept for another try);
    /// `notes` gets what the user should be told of the intake. Claude
    /// Code's lock on its configuration is waited for as `lockWait` says.
    static QString cleanUp(Plan &plan, QStringList *notes = nullptr,
                           const StateFiles::Wait &lockWait = StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait));

    /// The plain reason, naming `program`, when the run never reached the
    /// agent's program (the sandbox could not start it); else empty.
    static QString startFailure(const Plan &plan, const QString &program, int exitCode, const QString &errors);
    /// The same for a run that bubblewrap started or not (a probe of the
    /// program).
    static QString startFailure(bool bubblewrap, const QString &program, int exitCode, const QString &errors);
    /// Whether bubblewrap could not start the run only because a place it
    /// was to bind went while it set the sandbox up (the user's own
    /// program removes its lock files and folders at any moment): a new
    /// start, prepared afresh, leaves such a place out.
    static bool lostARace(bool bubblewrap, int exitCode, const QString &errors);
    /// The plain reason when no sandbox could start `program`.
    static QString cannotStart(const QString &program);
    /// The refusal when the run's own state cannot be made.
    static QString cannotRecord();

    /// The agent's own state, files and folders, in `home`, and where the
    /// user's `environment` keeps it instead (AgentPrivateState::userState).
    static QStringList ownState(const QString &tool, const QString &home,
                                const QProcessEnvironment &environment = QProcessEnvironment());
};
