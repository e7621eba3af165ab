#include "FakeNotificationServer.h"

#include <QDBusConnection>
#include <QMutexLocker>

namespace {
const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer()
    : FakeSessionService(s_service, s_path, new NotificationServerObject,
                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals,
                         QStringLiteral("FakeNotificationServer"))
{}

void FakeNotificationServer::answerHeld()
{
    NotificationServerObject *target = server();
    QMetaObject::invokeMethod(target, [target] { target->sendHeldAnswers(); });
}

ClickWatch::ClickWatch()
{
    QDBusConnection::sessionBus().connect(s_service, s_path, s_service, QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

void ClickWatch::actionInvoked(uint, const QString &)
{
    ++m_count;
}

void FakeNotificationServer::invokeAction(uint id, const QString &key)
{
    NotificationServerObject *target = server();
    QMetaObject::invokeMethod(target, [target, id, key] { Q_EMIT target->ActionInvoked(id, key); });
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

void NotificationServerObject::setClickOnArrival(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    m_clickOnArrival = key;
}

void NotificationServerObject::setHoldAnswers(bool hold)
{
    const QMutexLocker lock(&m_mutex);
    m_holdAnswers = hold;
}

void NotificationServerObject::sendHeldAnswers()
{
    QList<std::pair<QString, QDBusMessage>> taken;
    {
        const QMutexLocker lock(&m_mutex);
        taken = std::exchange(m_heldAnswers, {});
    }
    const QList<std::pair<QString, QDBusMessage>> held = taken;
    for (const auto &[connection, answer] : held)
        QDBusConnection(connection).send(answer);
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
    QMutexLocker lock(&m_mutex);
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
    const QString click = m_clickOnArrival;
    if (m_holdAnswers) {
        setDelayedReply(true);
        m_heldAnswers.append({connection().name(), message().createReply(QVariant::fromValue(notification.id))});
    }
    lock.unlock();
    // Sent before this call's reply: the app hears of the click first.
    if (!click.isEmpty())
        Q_EMIT ActionInvoked(notification.id, click);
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
