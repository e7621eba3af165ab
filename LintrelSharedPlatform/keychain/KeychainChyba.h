#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace lintrel {

// The identity store's keychain error: what was attempted and what the
// keychain answered. Its user text says in plain words what is wrong with
// the keyring and what to do; the attempt, the account and the keychain's
// own message are for the log only. It never carries a secret.
class KeychainChyba : public std::exception, public UserFacingError
{
public:
    enum class Kind {
        notRunning, // no Secret Service (or no session bus) to ask
        locked,     // the keyring is locked, or access was refused
        noKeyring,  // the Secret Service has no default keyring to store in
        refused,    // anything else the keychain refused
    };

    // `co`: "čtení ", "zápis " or "mazání " followed by the account name.
    // `zprava`: the keychain's own message for the failure; empty when it has none.
    KeychainChyba(qint32 stav, QString co, QString zprava);

    qint32 stav() const { return m_stav; }
    Kind kind() const { return m_kind; }
    const QString &co() const { return m_co; }
    // For the log: the attempt and the keychain's message or code.
    const QString &detail() const { return m_detail; }

    // The user text, a Czech sentence that is also its key in the
    // translation tables.
    const QString &errorDescription() const { return m_popis; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // The user text for each kind.
    static QString textFor(Kind kind);

private:
    qint32 m_stav = 0;
    Kind m_kind = Kind::refused;
    QString m_co;
    QString m_detail;
    QString m_popis;
    QByteArray m_utf8;
};

} // namespace lintrel
