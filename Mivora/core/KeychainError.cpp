/*
 * Builds the keychain error, keeping a UTF-8 copy of the description for what().
 */
#include "KeychainError.h"

KeychainError::KeychainError(qint32 status, const QString &errorString)
    : m_status(status)
    , m_description(errorString.isEmpty() ? QStringLiteral("Keychain error %1").arg(status) : errorString)
    , m_utf8(m_description.toUtf8())
{
}
