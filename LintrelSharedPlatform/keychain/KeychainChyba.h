#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QString>

namespace lintrel {

// The cases of KeychainChyba.
enum class KeychainChybaCase {
    notRunning, // no Secret Service (or no session bus) to ask
    locked,     // the keyring is locked, or access was refused
    noKeyring,  // the Secret Service has no default keyring to store in
    refused,    // anything else the keychain refused
};

// The identity store's keychain error: what was attempted and what the
// keychain answered. Its user text says in plain words what is wrong with
// the keyring and what to do; the attempt, the account and the keychain's
// own message are for the log only. It never carries a secret.
class KeychainChyba : public ErrorOf<KeychainChybaCase>
{
public:
    // `co`: "čtení ", "zápis " or "mazání " followed by the account name.
    // `zprava`: the keychain's own message for the failure; empty when it has none.
    KeychainChyba(qint32 stav, QString co, QString zprava);

    qint32 stav() const { return m_stav; }
    const QString &co() const { return m_co; }
    // For the log: the attempt and the keychain's message or code.
    const QString &detail() const { return m_detail; }

    // The user text, a Czech sentence that is also its key in the
    // translation tables.
    const QString &errorDescription() const { return m_popis; }

    // The user text for each case.
    static QString textFor(Case errorCase);

private:
    KeychainChyba(Case errorCase, qint32 stav, QString co, QString zprava);

    qint32 m_stav = 0;
    QString m_co;
    QString m_detail;
    QString m_popis;
};

} // namespace lintrel
