/*
 * Hands out cookies and records each inhibit together with its release.
 */
#include "FakePowerManagement.h"

bool FakePowerManagement::publish(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"), this,
                              QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.PowerManagement"));
}

uint FakePowerManagement::Inhibit(const QString &application, const QString &reason)
{
    // Cookies go 42, 47, 52 as records grow, stored as text in the shared record's handle.
    const uint cookie = 42 + uint(m_records.size()) * 5;
    m_records.push_back({application, reason, 0, QString::number(cookie), false});
    return cookie;
}

// Marks every record that has this cookie; an unknown cookie changes nothing.
void FakePowerManagement::UnInhibit(uint cookie)
{
    for (InhibitRecord &record : m_records)
        if (record.handle == QString::number(cookie))
            record.released = true;
}
