#include "DeviceName.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>
#include <QVariantMap>

namespace {

QVariantMap hostnamedProperties(QDBusConnection bus)
{
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << QStringLiteral("org.freedesktop.hostname1");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

} // namespace

QString deviceName(const QDBusConnection &systemBus)
{
    const QVariantMap properties = hostnamedProperties(systemBus);
    for (const char *key : {"PrettyHostname", "StaticHostname"}) {
        const QString name = properties.value(QLatin1String(key)).toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("Mac") : host;
}
