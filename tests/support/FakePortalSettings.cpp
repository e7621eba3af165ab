/*
 * Fakes the portal's Settings interface. setColorScheme stores the value and broadcasts
 * SettingChanged on the bus kept by publish, and Read returns the stored value.
 */
#include "FakePortalSettings.h"

#include <QDBusMessage>

namespace {

const QString s_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString s_interface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

bool FakePortalSettings::publish(QDBusConnection bus)
{
    m_bus = bus;
    return bus.registerObject(s_path, this, QDBusConnection::ExportAllSlots)
           && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void FakePortalSettings::setColorScheme(uint scheme)
{
    m_scheme = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(s_path, s_interface, QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(m_scheme));
    m_bus.send(signal);
}

// readCalled is emitted before any answer. Any other group or key gets an empty string, still
// wrapped twice.
QDBusVariant FakePortalSettings::Read(const QString &group, const QString &key)
{
    Q_EMIT readCalled();
    if (group != u"org.freedesktop.appearance" || key != u"color-scheme")
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
}
