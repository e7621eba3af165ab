#pragma once

#include "LintrelShared/crypto/SecretArray.h"

#include <QString>
#include <QStringList>

#include <memory>

/// What an agent's state should be, and the records of earlier versions.
///
/// Runs work on a private state of their own (AgentPrivateState), and only
/// some of what they write there is taken into the user's (AgentStateIntake):
/// `writable` names the entries of ~/.claude and ~/.codex a run writes
/// (everything else there is what the program only reads and the user's
/// own runs obey or run).
///
/// An earlier version let a run write the user's state and put back after
/// it what it may not change, from a record written before the run (sealed
/// with a key only the keychain keeps, `keyAccount`). Such a record, left
/// when the app died during a run, is carried out once at the next start
/// (`finishUndone`), through folder descriptors opened without following
/// links. No record is written any more.
class AgentStateGuard
{
public:
    ~AgentStateGuard();

    /// The keychain item (of MacKeychain's service) that keeps the key of
    /// the records.
    static const QString keyAccount;

    /// Where the records wait: in this app's data, hidden from every agent.
    static QString journalFolder();

    /// At start, before any probe or task: puts back what runs of an earlier
    /// version recorded in `folder` left undone (the app was killed), and
    /// removes the records.
    /// A record sealed while `key` is null (the keychain gave none) stays
    /// for a later start; one that is damaged or was sealed with another
    /// key is removed. Records of earlier versions, not sealed, are carried
    /// out too.
    static void finishUndone(const QString &folder, const lintrel::SymmetricKey *key);

    /// The entries of the tool's state folder that its runs write.
    static QStringList writable(const QString &tool);

    struct Record;

private:
    AgentStateGuard() = default;
    void putBack();
    std::unique_ptr<Record> m_record;
};
