#pragma once

#include "UserFacingError.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace lintrel {

// The identity store's keychain error: what was attempted and the code the
// keychain answered. Its user text is shown when loading the identity or the
// paired phone fails at start-up. It never carries a secret.
class KeychainChyba : public std::exception, public UserFacingError
{
public:
    // `co`: "čtení ", "zápis " or "mazání " followed by the account name.
    // `zprava`: the keychain's own message for the failure; empty when it has none.
    KeychainChyba(qint32 stav, QString co, QString zprava);

    qint32 stav() const { return m_stav; }
    const QString &co() const { return m_co; }

    // "Trezor odmítl " + co + ": " + the keychain's message, or "kód " and the
    // code in decimal when there is no message.
    const QString &errorDescription() const { return m_popis; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    qint32 m_stav = 0;
    QString m_co;
    QString m_popis;
    QByteArray m_utf8;
};

} // namespace lintrel
