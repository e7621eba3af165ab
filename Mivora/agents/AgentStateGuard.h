#pragma once

#include "LintrelShared/crypto/SecretArray.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

/// Keeps an agent's own state as it was, except what its runs write.
///
/// In ~/.claude and ~/.codex every entry is guarded except those a run and
/// its resumption write (sessions, projects, logs, databases, the login
/// refreshed...): `writable` names them, taken from what the real programs
/// write. Under bubblewrap the guarded entries that exist are bound
/// read-only; on both roads whatever the run changed in the others, or made
/// anew beside them, is put back after the run, and what a guarded link
/// leads to stays read-only wherever it lies (`linkTargets`).
///
/// In Claude Code's ~/.claude.json, which the program rewrites all the time,
/// everything is put back except the keys a run is known to change
/// (counters, caches, the last session and cost of a project, its history).
///
/// Putting back runs outside any sandbox, so it must hold against what the
/// run left behind: it works on folder descriptors opened without following
/// links, reads nothing through a link, and removes a link found where a
/// guarded entry was. The caller ends every process of the run first.
///
/// The record on disk holds what the guarded files hold (the login in
/// ~/.claude.json, servers' tokens...), so it is sealed with a key that
/// only the keychain keeps (`keyAccount`).
class AgentStateGuard
{
public:
    ~AgentStateGuard();

    /// The keychain item (of MacKeychain's service) that keeps the key of
    /// the records.
    static const QString keyAccount;

    /// Records the state of `tool` ("codex", "claude-code") in `home`
    /// before a run, and writes the record (readable by the user alone,
    /// sealed with `key`) to `journalFolder` unless it is empty. `bound`:
    /// existing entries are bound read-only (bubblewrap), so only their
    /// links are read. nullptr when it is too large to be kept (`failure`
    /// names the entry) or the record cannot be written, also for want of
    /// a key (`failure` empty).
    static std::shared_ptr<AgentStateGuard> take(const QString &tool, const QString &home, bool bound,
                                                 const QString &journalFolder, const lintrel::SymmetricKey *key,
                                                 QString *failure);

    /// Where the records wait: in this app's data, hidden from every agent.
    static QString journalFolder();

    /// At start, before any probe or task: puts back what runs recorded in
    /// `folder` left undone (the app was killed), and removes the records.
    /// A record sealed while `key` is null (the keychain gave none) stays
    /// for a later start; one that is damaged or was sealed with another
    /// key is removed. Records of earlier versions, not sealed, are carried
    /// out too.
    static void finishUndone(const QString &folder, const lintrel::SymmetricKey *key);

    /// The guarded entries to bind read-only (bubblewrap): those that exist
    /// and are no links.
    [[nodiscard]] QStringList boundReadOnly() const;

    /// Where the guarded links lead (each link's own target, and where it
    /// ends up): read-only wherever they lie.
    [[nodiscard]] QStringList linkTargets() const;

    /// When putBack removes the record on disk: at once, or on a pool
    /// thread just after it, so that the run's answer does not wait for
    /// the file system to free the record's blocks. A record due for
    /// removal is removed before any other is written or read (`take`,
    /// `finishUndone`, `removeDueRecords`).
    enum class RecordRemoval { Now, Soon };

    /// After every process of the run has ended: puts back what changed,
    /// then removes the record on disk.
    void putBack(RecordRemoval removal = RecordRemoval::Now);

    /// Removes the records put back with RecordRemoval::Soon that are
    /// still on disk.
    static void removeDueRecords();

    /// The entries of the tool's state folder that its runs write.
    static QStringList writable(const QString &tool);

    /// The keys of ~/.claude.json that runs change: at the top, and per project.
    static QStringList writableConfigKeys();
    static QStringList writableProjectKeys();

    struct Record;

private:
    AgentStateGuard() = default;
    std::unique_ptr<Record> m_record;
};
