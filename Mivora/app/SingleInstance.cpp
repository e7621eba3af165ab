/*
 * Coordinates one instance per session over D-Bus. claim exports this object, then tries to own
 * the name; a process that loses withdraws the object and may ask the owner to show its window.
 * ShowWindow and Hlas turn incoming calls into signals.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString SingleInstance::s_sluzba = QStringLiteral("app.mivora.Mivora");
const QString SingleInstance::s_cesta = QStringLiteral("/app/mivora/Mivora");

SingleInstance::Vysledek SingleInstance::claim(bool zobrazit)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Vysledek::noSessionBus;
    // The object first, so a caller that sees the name also finds it.
    bus.registerObject(s_cesta, this, QDBusConnection::ExportScriptableSlots);
    if (bus.registerService(s_sluzba))
        return Vysledek::first;
    bus.unregisterObject(s_cesta);
    if (zobrazit) {
        const QDBusMessage volani =
            QDBusMessage::createMethodCall(s_sluzba, s_cesta, QStringLiteral("app.mivora.Mivora"),
                                           QStringLiteral("ShowWindow"));
        // The reply, an error or a timeout after five seconds, is ignored: the result is other in
        // every case.
        bus.call(volani, QDBus::Block, 5000);
    }
    return Vysledek::other;
}

void SingleInstance::ShowWindow()
{
    Q_EMIT showWindow();
}

void SingleInstance::Hlas()
{
    Q_EMIT hlas();
}

bool SingleInstance::handOverVoice()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage volani = QDBusMessage::createMethodCall(s_sluzba, s_cesta, QStringLiteral("app.mivora.Mivora"),
                                                               QStringLiteral("Hlas"));
    // True only when a reply arrived; an error, no owner or a timeout gives false.
    return bus.call(volani, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}
