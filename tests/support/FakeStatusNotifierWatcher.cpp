/*
 * Serves a fake tray watcher through FakeSessionService, whose object is always a
 * StatusNotifierWatcherObject. D-Bus calls reach that object on the service's thread while the
 * test reads items() from its own, so the item list is guarded by a mutex.
 */
#include "FakeStatusNotifierWatcher.h"

#include <QDBusMessage>
#include <QMutexLocker>

namespace {
const QString s_service = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString s_path = QStringLiteral("/StatusNotifierWatcher");
} // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher()
    : FakeSessionService(s_service, s_path, new StatusNotifierWatcherObject,
                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                             | QDBusConnection::ExportAllProperties,
                         QStringLiteral("FakeStatusNotifierWatcher"))
{}

QStringList FakeStatusNotifierWatcher::items() const
{
    // The cast holds because the constructor always hands the base a StatusNotifierWatcherObject.
    return static_cast<StatusNotifierWatcherObject *>(object())->registeredStatusNotifierItems();
}

QStringList StatusNotifierWatcherObject::registeredStatusNotifierItems() const
{
    // Registrations on the service thread and reads from the test thread meet here.
    const QMutexLocker lock(&m_mutex);
    return m_items;
}

void StatusNotifierWatcherObject::RegisterStatusNotifierItem(const QString &service)
{
    // An item may name itself by object path alone; it is then at the
    // sender's own connection.
    const QString item = service.startsWith(QLatin1Char('/')) ? message().service() + service : service;
    {
        const QMutexLocker lock(&m_mutex);
        // A repeated registration is dropped without a second signal.
        if (m_items.contains(item))
            return;
        m_items.append(item);
    }
    // Emitted after the lock is released, so a receiver that reads the items does not block on the
    // non-recursive mutex.
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcherObject::RegisterStatusNotifierHost(const QString &)
{
    Q_EMIT StatusNotifierHostRegistered();
}
