#include "LintrelSharedPlatform/keychain/KeychainChyba.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <qt6keychain/keychain.h>

namespace lintrel {

namespace {

// Whether the session bus is there and has, or can start, a Secret Service.
bool secretServiceOnTheBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface *rozhrani = bus.isConnected() ? bus.interface() : nullptr;
    if (!rozhrani)
        return false;
    const QString sluzba = QStringLiteral("org.freedesktop.secrets");
    return rozhrani->isServiceRegistered(sluzba).value() || rozhrani->activatableServiceNames().value().contains(sluzba);
}

KeychainChyba::Kind kindOf(qint32 stav, const QString &zprava)
{
    if (stav == QKeychain::NoBackendAvailable)
        return KeychainChyba::Kind::notRunning;
    if (stav == QKeychain::AccessDenied || stav == QKeychain::AccessDeniedByUser)
        return KeychainChyba::Kind::locked;
    // libsecret passes D-Bus failures on as "other errors" with the bus's
    // own message: the service's name, or the bus that is not there.
    static const char *const s_nebezi[] = {"org.freedesktop.secrets", "ServiceUnknown", "autolaunch",
                                           "Could not connect", "D-Bus is not running"};
    for (const char *znak : s_nebezi) {
        if (zprava.contains(QLatin1String(znak), Qt::CaseInsensitive))
            return KeychainChyba::Kind::notRunning;
    }
    // The messages come in the user's language ("Nelze se připojit"); the
    // bus itself says whether the service is there.
    if (stav == QKeychain::OtherError && !secretServiceOnTheBus())
        return KeychainChyba::Kind::notRunning;
    // A new session's gnome-keyring without a "login" keyring (the default
    // collection) refuses to store anything in it.
    if (zprava.contains(QLatin1String("/org/freedesktop/secrets/collection/"))
        || zprava.contains(QLatin1String("No such secret collection"), Qt::CaseInsensitive))
        return KeychainChyba::Kind::noKeyring;
    return KeychainChyba::Kind::refused;
}

} // namespace

KeychainChyba::KeychainChyba(qint32 stav, QString co, QString zprava)
    : m_stav(stav)
    , m_kind(kindOf(stav, zprava))
    , m_co(std::move(co))
    , m_detail(m_co + QStringLiteral(": ") + (zprava.isEmpty() ? QStringLiteral("code %1").arg(stav) : zprava))
    , m_popis(textFor(m_kind))
    , m_utf8(m_popis.toUtf8())
{
}

QString KeychainChyba::textFor(Kind kind)
{
    switch (kind) {
    case Kind::notRunning:
        return QStringLiteral("Klíčenka neběží: v sezení chybí služba Secret Service (například GNOME Keyring nebo "
                              "KWallet), ve které má Mivora své klíče. Spusť nebo nainstaluj klíčenku a zkus to znovu.");
    case Kind::locked:
        return QStringLiteral("Klíčenka je zamčená, a tak Mivora nemůže číst ani ukládat své klíče. Odemkni ji "
                              "(například v aplikaci Hesla a klíče) a zkus to znovu.");
    case Kind::noKeyring:
        return QStringLiteral("Klíčenka nemá výchozí sbírku, do které by Mivora uložila své klíče. Vytvoř ji "
                              "(například klíčenku Přihlášení v aplikaci Hesla a klíče) a zkus to znovu.");
    case Kind::refused:
        break;
    }
    return QStringLiteral("Klíčenka odmítla přístup ke klíčům Mivory. Zkontroluj, že běží a je odemčená, a zkus to "
                          "znovu. Podrobnosti jsou v záznamu aplikace.");
}

} // namespace lintrel
