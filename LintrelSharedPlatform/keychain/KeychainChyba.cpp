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

KeychainChyba::Case kindOf(qint32 stav, const QString &zprava)
{
    if (stav == QKeychain::NoBackendAvailable)
        return KeychainChyba::Case::notRunning;
    if (stav == QKeychain::AccessDenied || stav == QKeychain::AccessDeniedByUser)
        return KeychainChyba::Case::locked;
    // libsecret passes D-Bus failures on as "other errors" with the bus's
    // own message: the service's name, or the bus that is not there.
    static const char *const s_nebezi[] = {"org.freedesktop.secrets", "ServiceUnknown", "autolaunch",
                                           "Could not connect", "D-Bus is not running"};
    for (const char *znak : s_nebezi) {
        if (zprava.contains(QLatin1String(znak), Qt::CaseInsensitive))
            return KeychainChyba::Case::notRunning;
    }
    // The messages come in the user's language ("Nelze se připojit"); the
    // bus itself says whether the service is there.
    if (stav == QKeychain::OtherError && !secretServiceOnTheBus())
        return KeychainChyba::Case::notRunning;
    // A new session's gnome-keyring without a "login" keyring (the default
    // collection) refuses to store anything in it.
    if (zprava.contains(QLatin1String("/org/freedesktop/secrets/collection/"))
        || zprava.contains(QLatin1String("No such secret collection"), Qt::CaseInsensitive))
        return KeychainChyba::Case::noKeyring;
    return KeychainChyba::Case::refused;
}

} // namespace

KeychainChyba::KeychainChyba(qint32 stav, QString co, QString zprava)
    : KeychainChyba(kindOf(stav, zprava), stav, std::move(co), zprava)
{}

KeychainChyba::KeychainChyba(Case errorCase, qint32 stav, QString co, QString zprava)
    : ErrorOf(errorCase, textFor(errorCase).toStdString())
    , m_stav(stav)
    , m_co(std::move(co))
    , m_detail(m_co + QStringLiteral(": ") + (zprava.isEmpty() ? QStringLiteral("code %1").arg(stav) : zprava))
    , m_popis(textFor(errorCase))
{
}

QString KeychainChyba::textFor(Case errorCase)
{
    switch (errorCase) {
    case Case::notRunning:
        return QStringLiteral("Klíčenka neběží: v sezení chybí služba Secret Service (například GNOME Keyring nebo "
                              "KWallet), ve které má Mivora své klíče. Spusť nebo nainstaluj klíčenku a zkus to znovu.");
    case Case::locked:
        return QStringLiteral("Klíčenka je zamčená, a tak Mivora nemůže číst ani ukládat své klíče. Odemkni ji "
                              "(například v aplikaci Hesla a klíče) a zkus to znovu.");
    case Case::noKeyring:
        return QStringLiteral("Klíčenka nemá výchozí sbírku, do které by Mivora uložila své klíče. Vytvoř ji "
                              "(například klíčenku Přihlášení v aplikaci Hesla a klíče) a zkus to znovu.");
    case Case::refused:
        break;
    }
    return QStringLiteral("Klíčenka odmítla přístup ke klíčům Mivory. Zkontroluj, že běží a je odemčená, a zkus to "
                          "znovu. Podrobnosti jsou v záznamu aplikace.");
}

} // namespace lintrel
