#include "FakeSessionService.h"

#include <QUuid>

FakeSessionService::FakeSessionService(QString service, QString path, QObject *object,
                                       QDBusConnection::RegisterOptions options, const QString &threadName)
    : m_service(std::move(service))
    , m_path(std::move(path))
    , m_options(options)
    , m_connectionName(QStringLiteral("fake-session-service-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_object(object)
{
    m_thread.setObjectName(threadName);
    m_object->moveToThread(&m_thread);
    // Gone on its own thread as that ends, so even its last signal is sent there.
    QObject::connect(&m_thread, &QThread::finished, m_object, &QObject::deleteLater);
    m_thread.start();
}

FakeSessionService::~FakeSessionService()
{
    QDBusConnection bus(m_connectionName);
    if (m_published)
        bus.unregisterService(m_service);
    // Qt keeps helpers of an exported object as its children, made and
    // removed on the thread that (un)registers it: the object's own.
    QMetaObject::invokeMethod(
        m_object, [this, &bus] { bus.unregisterObject(m_path); }, Qt::BlockingQueuedConnection);
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread.quit();
    m_thread.wait();
}

bool FakeSessionService::publish()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected())
        return false;
    bool exported = false;
    QMetaObject::invokeMethod(
        m_object, [&] { exported = bus.registerObject(m_path, m_object, m_options); }, Qt::BlockingQueuedConnection);
    if (!exported)
        return false;
    m_published = bus.registerService(m_service);
    return m_published;
}
