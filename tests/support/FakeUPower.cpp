/*
 * Registers this object's properties at UPower's path, then takes UPower's bus name.
 */
#include "FakeUPower.h"

bool FakeUPower::publish(QDBusConnection bus)
{
    // && skips taking the name when the object cannot be registered.
    return bus.registerObject(QStringLiteral("/org/freedesktop/UPower"), this, QDBusConnection::ExportAllProperties)
        && bus.registerService(QStringLiteral("org.freedesktop.UPower"));
}
