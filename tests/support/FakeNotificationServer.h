#pragma once

#include "FakeSessionService.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <utility>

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
    /// The user dismisses every open notification (a click on its bubble).
    void dismissAll();
    void setHoldAnswers(bool hold);
    /// Sends the answers held so far; on the server's thread.
    void sendHeldAnswers();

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
    bool m_holdAnswers = false;
    QList<std::pair<QString, QDBusMessage>> m_heldAnswers; // connection name, answer
};

/// Counts the ActionInvoked signals the app's own session-bus connection
/// delivers: once it has heard one, so has every receiver of the app on
/// that connection, or it is queued before anything the bus sends later.
class ClickWatch : public QObject
{
    Q_OBJECT

public:
    ClickWatch();
    [[nodiscard]] int count() const { return m_count; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString &key);

private:
    int m_count = 0;
};

class NotificationBubble;

/// A fake desktop notification server (org.freedesktop.Notifications) on the
/// session bus: it records what is shown and withdrawn, and invokes actions
/// as a user clicking them would.
class FakeNotificationServer : public FakeSessionService
{
public:
    FakeNotificationServer();
    ~FakeNotificationServer();

    /// From now on the open notifications are drawn on the X display as one
    /// bubble at `place` (pixels of the display), above every window, as
    /// xfce4-notifyd keeps them in a corner of the screen; a click on the
    /// bubble dismisses them, as it does there. Main thread.
    void showBubble(const QRect &place);
    void hideBubble();
    /// Whether the bubble is on the display now, raised above every window
    /// (a window shown since may have gone over it); false without one.
    [[nodiscard]] bool bubbleOnTop();

    /// Every Notify call so far, oldest first.
    [[nodiscard]] QList<ReceivedNotification> received() const { return server()->received(); }
    /// The ids of the notifications shown and not yet closed.
    [[nodiscard]] QList<uint> open() const { return server()->open(); }
    /// The user clicks the action `key` of notification `id`.
    void invokeAction(uint id, const QString &key);
    /// The user clicks the action `key` of every notification as soon as it
    /// shows, so the click goes out before the server's answer to Notify.
    void clickOnArrival(const QString &key) { server()->setClickOnArrival(key); }
    /// Notify calls are answered only at answerHeld(): a click meanwhile
    /// reaches the app before the id of its notification, every time.
    void holdAnswers() { server()->setHoldAnswers(true); }
    void answerHeld();

private:
    [[nodiscard]] NotificationServerObject *server() const { return static_cast<NotificationServerObject *>(object()); }

    std::unique_ptr<NotificationBubble> m_bubble;
};
