#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <QString>

#include <QByteArray>
#include <exception>

// The one error MacKeychain throws: the QtKeychain error code of the failed
// job and a description for the user. It never carries the secret itself.
class KeychainError : public std::exception, public lintrel::UserFacingError
{
public:
    // The description is QtKeychain's errorString() when it has one, else
    // "Keychain error " followed by the code.
    KeychainError(qint32 status, const QString &errorString);

    qint32 status() const { return m_status; }
    QString localizedDescription() const { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    qint32 m_status = 0;
    QString m_description;
    QByteArray m_utf8;
};
