/*
 * Builds the keychain error's user text once, when it is constructed. It also keeps a UTF-8 copy
 * so that what() can return a pointer that stays valid for the object's lifetime.
 */
#include "KeychainChyba.h"

namespace lintrel {

KeychainChyba::KeychainChyba(qint32 stav, QString co, QString zprava)
    : m_stav(stav)
    , m_co(std::move(co))
{
    // With an empty message and code 5, the text becomes "Trezor odmítl " + co + ": kód 5".
    const QString message = zprava.isEmpty() ? QStringLiteral("kód %1").arg(stav) : zprava;
    m_popis = QStringLiteral("Trezor odmítl ") + m_co + QStringLiteral(": ") + message;
    m_utf8 = m_popis.toUtf8();
}

} // namespace lintrel
