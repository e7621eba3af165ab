#include "FakeNotificationServer.h"

#include <QDBusConnection>
#include <QMutexLocker>
#include <QUuid>

namespace {
const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer()
    : m_connectionName(QStringLiteral("fake-notification-server-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_object(new NotificationServerObject)
{
    m_thread.setObjectName(QStringLiteral("FakeNotificationServer"));
    m_object->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_object, &QObject::deleteLater);
    m_thread.start();
}

FakeNotificationServer::~FakeNotificationServer()
{
    QDBusConnection bus(m_connectionName);
    if (m_published)
        bus.unregisterService(s_service);
    QMetaObject::invokeMethod(
        m_object, [&bus] { bus.unregisterObject(s_path); }, Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}

bool FakeNotificationServer::publish()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected())
        return false;
    bool exported = false;
    QMetaObject::invokeMethod(
        m_object,
        [&] {
            exported = bus.registerObject(s_path, m_object,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        },
        Qt::BlockingQueuedConnection);
    if (!exported)
        return false;
    m_published = bus.registerService(s_service);
    return m_published;
}

void FakeNotificationServer::invokeAction(uint id, const QString &key)
{
    QMetaObject::invokeMethod(m_object, [this, id, key] { Q_EMIT m_object->ActionInvoked(id, key); });
}

QList<ReceivedNotification> NotificationServerObject::received() const
{
    const QMutexLocker lock(&m_mutex);
    return m_received;
}

QList<uint> NotificationServerObject::open() const
{
    const QMutexLocker lock(&m_mutex);
    return m_open;
}

QStringList NotificationServerObject::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

QString NotificationServerObject::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Mivora tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

uint NotificationServerObject::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                      const QString &body, const QStringList &actions, const QVariantMap &hints,
                                      int timeout)
{
    const QMutexLocker lock(&m_mutex);
    ReceivedNotification notification;
    notification.id = replacesId != 0 && m_open.contains(replacesId) ? replacesId : ++m_lastId;
    notification.replacesId = replacesId;
    notification.appName = appName;
    notification.summary = summary;
    notification.body = body;
    notification.actions = actions;
    notification.hints = hints;
    notification.timeout = timeout;
    m_received.append(notification);
    if (!m_open.contains(notification.id))
        m_open.append(notification.id);
    return notification.id;
}

void NotificationServerObject::CloseNotification(uint id)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_open.removeOne(id))
            return;
    }
    // Closed by a call of the app.
    Q_EMIT NotificationClosed(id, 3);
}
