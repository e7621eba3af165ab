#include "FakeGnomeSession.h"

#include <QDBusError>

bool FakeGnomeSession::publish(QDBusConnection bus)
{
    return bus.registerObject(QStringLiteral("/org/gnome/SessionManager"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.gnome.SessionManager"));
}

uint FakeGnomeSession::Inhibit(const QString &appId, uint toplevelXid, const QString &reason, uint flags)
{
    Q_UNUSED(toplevelXid);
    if (refuse) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("inhibiting refused"));
        return 0;
    }
    // Cookies that are not simply 0, 1, 2: a holder must give back the one it got.
    const uint cookie = 7001 + uint(m_records.size()) * 13;
    // Record n (counting from 0) gets 7001 + 13n, so the third gets 7027. Records are never
    // removed, so cookies stay distinct. The cookie is stored as text, and Uninhibit with an
    // unknown cookie changes nothing.
    m_records.push_back({appId, reason, flags, QString::number(cookie), false});
    return cookie;
}

void FakeGnomeSession::Uninhibit(uint cookie)
{
    for (InhibitRecord &record : m_records)
        if (record.handle == QString::number(cookie))
            record.released = true;
}
