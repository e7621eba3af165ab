#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

/// Takes into the user's own agent state what a run wrote in its private
/// state (AgentPrivateState) that the user's own program and "Continue in
/// ..." need, and nothing else:
/// - the transcripts of its sessions (Claude Code's projects/<folder>/<id>.jsonl,
///   Codex's sessions/.../rollout-...jsonl), a resumed one by what the run
///   added to it;
/// - the lines it added to history.jsonl;
/// - in ~/.claude.json, the keys a run changes (AgentStateGuard's lists)
///   that this run changed, into the file as the user has it now;
/// - a login it refreshed, when it is the same account's and the user's
///   own login did not change meanwhile.
/// Nothing the program runs, sources or obeys comes back (settings, hooks,
/// plugins, agents, commands, session environments, shell snapshots...).
///
/// The run's folder is read through descriptors without following a link,
/// and only regular files of bounded size are read; the user's state is
/// written through descriptors too, each file whole (written beside and
/// renamed in). Each step is recorded as done in the run's manifest once
/// it is, so an intake that failed half-way is tried again from the step
/// that failed and no step is carried out twice.
class AgentStateIntake
{
public:
    /// What the app knew of the user's state when it made the private one.
    struct Start {
        QString tool;
        QString state;                               // the user's state folder, resolved
        QString config;                              // Claude Code: ~/.claude.json, resolved
        QByteArray login;                            // the hash of the user's login file then; empty: none
        QList<std::pair<QByteArray, qint64>> copied; // transcripts copied in (relative path, size)
    };

    /// The manifest of the run in `run`, beside its state folder.
    static bool writeStart(const QString &run, const Start &start);

    /// Takes in the run in `run`. False, with the reason, when a step
    /// failed; the steps done are not done again at the next try.
    static bool takeIn(const QString &run, QString *failure);

    /// A hash of a login file's content (to tell whether it changed).
    static QByteArray hashOf(const QByteArray &content);

    /// The name of the file Claude Code keeps its configuration in, in its
    /// state folder, and the copy of it as the run got it.
    static const char *const configName;
    static const char *const configStartName;
    static const char *const manifestName;
};
