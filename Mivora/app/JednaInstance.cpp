/*
 * Keeps one instance per session bus. zaber exports this object and then tries to own the service
 * name; a process that loses hands over to the owner by calling its scriptable slots, which
 * re-emit the calls as signals for the application.
 */
#include "JednaInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString JednaInstance::s_sluzba = QStringLiteral("app.mivora.Mivora");
const QString JednaInstance::s_cesta = QStringLiteral("/app/mivora/Mivora");

JednaInstance::Vysledek JednaInstance::zaber(bool zobrazit)
{
    QDBusConnection sbernice = QDBusConnection::sessionBus();
    if (!sbernice.isConnected())
        return Vysledek::bezSbernice;
    // The object first, so a caller that sees the name also finds it.
    sbernice.registerObject(s_cesta, this, QDBusConnection::ExportScriptableSlots);
    if (sbernice.registerService(s_sluzba))
        return Vysledek::prvni;
    // The name belongs to another process, so the object exported just before is withdrawn.
    sbernice.unregisterObject(s_cesta);
    if (zobrazit) {
        const QDBusMessage volani =
            QDBusMessage::createMethodCall(s_sluzba, s_cesta, QStringLiteral("app.mivora.Mivora"),
                                           QStringLiteral("ZobrazitOkno"));
        // Blocks for up to five seconds; the reply is not checked, and the result is dalsi either
        // way.
        sbernice.call(volani, QDBus::Block, 5000);
    }
    return Vysledek::dalsi;
}

void JednaInstance::ZobrazitOkno()
{
    Q_EMIT zobrazitOkno();
}

void JednaInstance::Hlas()
{
    Q_EMIT hlas();
}

bool JednaInstance::predejHlas()
{
    QDBusConnection sbernice = QDBusConnection::sessionBus();
    if (!sbernice.isConnected())
        return false;
    const QDBusMessage volani = QDBusMessage::createMethodCall(s_sluzba, s_cesta, QStringLiteral("app.mivora.Mivora"),
                                                               QStringLiteral("Hlas"));
    return sbernice.call(volani, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}
