#include "FakeStatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutexLocker>
#include <QUuid>

namespace {
const QString s_service = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString s_path = QStringLiteral("/StatusNotifierWatcher");
} // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher()
    : m_connectionName(QStringLiteral("fake-status-notifier-watcher-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_object(new StatusNotifierWatcherObject)
{
    m_thread.setObjectName(QStringLiteral("FakeStatusNotifierWatcher"));
    m_object->moveToThread(&m_thread);
    // Gone on its own thread as that ends, so even its last signal is sent there.
    QObject::connect(&m_thread, &QThread::finished, m_object, &QObject::deleteLater);
    m_thread.start();
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    QDBusConnection bus(m_connectionName);
    if (m_published)
        bus.unregisterService(s_service);
    // Qt keeps helpers of an exported object as its children, made and
    // removed on the thread that (un)registers it: the object's own.
    QMetaObject::invokeMethod(
        m_object, [&bus] { bus.unregisterObject(s_path); }, Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}

bool FakeStatusNotifierWatcher::publish()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected())
        return false;
    bool exported = false;
    QMetaObject::invokeMethod(
        m_object,
        [&] {
            exported = bus.registerObject(s_path, m_object,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                              | QDBusConnection::ExportAllProperties);
        },
        Qt::BlockingQueuedConnection);
    if (!exported)
        return false;
    m_published = bus.registerService(s_service);
    return m_published;
}

QStringList FakeStatusNotifierWatcher::items() const
{
    return m_object->registeredStatusNotifierItems();
}

QStringList StatusNotifierWatcherObject::registeredStatusNotifierItems() const
{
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
        if (m_items.contains(item))
            return;
        m_items.append(item);
    }
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcherObject::RegisterStatusNotifierHost(const QString &)
{
    Q_EMIT StatusNotifierHostRegistered();
}
