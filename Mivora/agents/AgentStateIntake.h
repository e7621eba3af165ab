#pragma once

#include "StateFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// Takes into the user's own agent state what a run made for its own
/// folder that the user's own program and "Continue in ..." need, and
/// nothing else:
/// - the transcripts of the sessions the run resumed or reported, in the
///   working folder's project (Claude Code's projects/<folder>/<id>.jsonl,
///   Codex's sessions/.../rollout-...-<id>.jsonl started in that folder), a
///   resumed one by what the run added to it;
/// - the lines it added to history.jsonl for that folder (Codex: for those
///   sessions), each of bounded length;
/// - in ~/.claude.json, a few counters and dates at the top and the working
///   folder's keys of its own (`configKeys`, `projectKeys`), into the file
///   as the user has it now, under Claude Code's own lock.
/// No login comes back: nothing in the run's files can prove whose it is.
/// Nothing the program runs, sources or obeys comes back either (settings,
/// hooks, plugins, servers, feature caches, ids...).
///
/// What is taken of one run is bounded (`budget`, counted by size and by
/// allocated blocks alike, over every try of the run) and streamed, never
/// held whole. Every step is idempotent by content (what is already in the
/// user's file is not added again) and appends without reading the user's
/// whole file; the manifest records the steps done so that a later try
/// skips them, and, before each append, where the user's file ended, so
/// that a try the app did not live to finish is completed, never repeated.
/// The run's folder is read through descriptors without following a link.
///
/// Where the user keeps the sessions or the history behind a link of their
/// own (a link manager, a bigger disk), the intake writes where it leads,
/// once that place is examined like any the app writes to (`userEntry`).
class AgentStateIntake
{
public:
    /// A transcript copied in for a resumption: its path relative to the
    /// state folder, its size then, and a hash of its last bytes then.
    /// Where the runtime folder holds its files in memory, the copy lies
    /// on the disk instead (`aside`, its absolute path, in the app's own
    /// folder of the run), and the state folder holds a link to it; the run
    /// works on it there, and the intake reads it there, never through the
    /// link.
    struct Copied {
        QByteArray path;
        qint64 size = 0;
        QByteArray tail;
        QString aside;
    };

    /// A link of the user's (an entry of the user's state that is a link)
    /// and where it led when the run was made.
    struct Link {
        QByteArray name;
        QString target;
    };

    /// What the app knew of the user's state when it made the private one.
    struct Start {
        QString tool;
        QString state;        // the user's state folder, resolved
        QString config;       // Claude Code: ~/.claude.json, resolved
        QString home;         // the user's home, resolved
        QByteArray login;     // the hash of the user's login file then; empty: none
        QStringList folders;  // the run's working folder, as given and resolved
        QStringList sessions; // the sessions it resumed or reported
        QList<Copied> copied;
        QList<Link> links; // the user's entries kept behind links of their own
        QByteArray configMark; // Claude Code: the run's configuration as it got it (fileMark); empty: unknown
    };

    /// What tells the file `name` of the folder `at` (never through a link)
    /// apart from itself changed: its identity, size and times, the change
    /// time among them, which no write leaves as it was. Empty when it
    /// cannot be read.
    static QByteArray fileMark(int at, const char *name);

    /// The manifest of the run in `run`, beside its state folder.
    static bool writeStart(const QString &run, const Start &start);

    /// Takes in the run in `run`, with the sessions it reported. False,
    /// with the reason, when a step failed; the steps done are not done
    /// again at the next try. `failure` then says what was not taken in and
    /// why, in Czech words that fit after "z tohoto běhu" or a count of
    /// runs. `notes` gets what the user should be told (what was left out,
    /// a place the intake does not write to).
    /// Claude Code's lock on its configuration is waited for as `lockWait`
    /// says: what its holder still keeps then is left for another try, and
    /// what a lock that no holder releases keeps out is left out, with a
    /// note.
    static bool takeIn(const QString &run, QString *failure, QStringList *notes = nullptr,
                       const QStringList &reported = {},
                       const StateFiles::Wait &lockWait = StateFiles::Wait::upTo(StateFiles::ConfigLock::s_wait));

    /// The entries of the user's state a run of `tool` writes and the
    /// intake takes in, which the user may keep behind a link of their own.
    static QList<QByteArray> followedEntries(const QString &tool);

    /// Where the user keeps the entry `name` of the state folder `state`
    /// (resolved) when it is a link: where that leads, resolved (for a file,
    /// its folder resolved). Empty when the entry is no link. Empty, with
    /// `refusal` saying why in Czech, when that place is none the app writes
    /// to: a credential store or a place in one, the home or a folder above
    /// it, the run's working folder (`folders`) or a place in it, or nothing
    /// that is there.
    static QString userEntry(const QString &state, const QByteArray &name, const QString &home,
                             const QStringList &folders, QString *refusal);

    /// A hash of a login file's content (to tell whether it changed).
    static QByteArray hashOf(const QByteArray &content);

    /// How many bytes of a tail the hash of a copied transcript covers.
    static constexpr qint64 tailBytes = 64 * 1024;
    /// What one run may bring back, in bytes, over all its tries.
    static constexpr qint64 budget = 256LL * 1024 * 1024;

    /// The keys of ~/.claude.json taken from a run: at the top, and of the
    /// working folder's project.
    static QStringList configKeys();
    static QStringList projectKeys();

    /// Claude Code's project folder name for the working folder `path`:
    /// each UTF-16 unit but an ASCII letter or digit becomes "-"; a name
    /// longer than `projectNameLength` is cut there and gets "-" and a hash
    /// of the whole path.
    static QByteArray projectName(const QString &path);
    static constexpr qsizetype projectNameLength = 200;

    /// Removes what a write of this app beside the user's state left
    /// (".<name>.mivora-<pid>-<n>") when the process that made it is gone.
    static void removeTemporaries(const QString &folder);

    /// The name of the file Claude Code keeps its configuration in, in its
    /// state folder, and the copy of it as the run got it.
    static const char *const configName;
    static const char *const configStartName;
    static const char *const manifestName;
};
