#pragma once

#include "FakeSessionService.h"

#include <QDBusContext>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

/// One Notify call as the server received it.
struct ReceivedNotification {
    uint id = 0;
    uint replacesId = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = -1;
};

/// The object FakeNotificationServer serves; lives on the server's thread.
class NotificationServerObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    [[nodiscard]] QList<ReceivedNotification> received() const;
    [[nodiscard]] QList<uint> open() const;
    void setClickOnArrival(const QString &key);

public Q_SLOTS:
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    mutable QMutex m_mutex;
    QList<ReceivedNotification> m_received;
    QList<uint> m_open;
    uint m_lastId = 0;
    QString m_clickOnArrival;
};

/// A fake desktop notification server (org.freedesktop.Notifications) on the
/// session bus: it records what is shown and withdrawn, and invokes actions
/// as a user clicking them would.
class FakeNotificationServer : public FakeSessionService
{
public:
    FakeNotificationServer();

    /// Every Notify call so far, oldest first.
    [[nodiscard]] QList<ReceivedNotification> received() const { return server()->received(); }
    /// The ids of the notifications shown and not yet closed.
    [[nodiscard]] QList<uint> open() const { return server()->open(); }
    /// The user clicks the action `key` of notification `id`.
    void invokeAction(uint id, const QString &key);
    /// The user clicks the action `key` of every notification as soon as it
    /// shows, so the click goes out before the server's answer to Notify.
    void clickOnArrival(const QString &key) { server()->setClickOnArrival(key); }

private:
    [[nodiscard]] NotificationServerObject *server() const { return static_cast<NotificationServerObject *>(object()); }
};
