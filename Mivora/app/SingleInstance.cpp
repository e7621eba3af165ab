#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString SingleInstance::s_sluzba = QStringLiteral("app.mivora.Mivora");
const QString SingleInstance::s_cesta = QStringLiteral("/app/mivora/Mivora");

SingleInstance::Vysledek SingleInstance::claim(bool zobrazit)
{
    QDBusConnection sbernice = QDBusConnection::sessionBus();
    if (!sbernice.isConnected())
        return Vysledek::noSessionBus;
    // The object first, so a caller that sees the name also finds it.
    sbernice.registerObject(s_cesta, this, QDBusConnection::ExportScriptableSlots);
    if (sbernice.registerService(s_sluzba))
        return Vysledek::prvni;
    sbernice.unregisterObject(s_cesta);
    if (zobrazit) {
        const QDBusMessage volani =
            QDBusMessage::createMethodCall(s_sluzba, s_cesta, QStringLiteral("app.mivora.Mivora"),
                                           QStringLiteral("ZobrazitOkno"));
        sbernice.call(volani, QDBus::Block, 5000);
    }
    return Vysledek::dalsi;
}

void SingleInstance::ZobrazitOkno()
{
    Q_EMIT showWindow();
}

void SingleInstance::Hlas()
{
    Q_EMIT hlas();
}

bool SingleInstance::handOverVoice()
{
    QDBusConnection sbernice = QDBusConnection::sessionBus();
    if (!sbernice.isConnected())
        return false;
    const QDBusMessage volani = QDBusMessage::createMethodCall(s_sluzba, s_cesta, QStringLiteral("app.mivora.Mivora"),
                                                               QStringLiteral("Hlas"));
    return sbernice.call(volani, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}
