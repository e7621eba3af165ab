#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Schvalovani;

/// A desktop notification (org.freedesktop.Notifications) for every approval
/// request while it waits, so the request is seen with no tray and with the
/// window minimised or hidden. Its action opens the window on the request;
/// the notification is withdrawn as soon as the request ends, however it
/// ends, and as soon as the app itself shows the request: a bubble left over
/// the tray's panel would take the first click meant for its buttons. Texts
/// follow the app's language. Main thread only.
class ApprovalNotification : public QObject
{
    Q_OBJECT

public:
    /// `open` shows the window on the waiting request; `inView` tells
    /// whether the app shows a request the moment it comes (the panel is
    /// open, or the window is in front with its line for the request),
    /// which then gets no notification.
    ApprovalNotification(Schvalovani &approvals, std::function<void()> open, std::function<bool()> inView = {},
                         QObject *parent = nullptr);
    ~ApprovalNotification() override;

    /// Shows the notification again in the current language, while one is shown.
    void updateLanguage();
    /// The app shows the waiting request: its notification is withdrawn
    /// and stays away; only a new request notifies again.
    void requestInView();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    void update();
    void show();
    /// The request ended: nothing is shown for it any more.
    void close();
    /// Withdraws the notification shown, or on its way, for the request.
    void withdraw();

    Schvalovani &m_approvals;
    std::function<void()> m_open;
    std::function<bool()> m_inView;
    // The request the notification is about; empty while none waits.
    QString m_requestId;
    // The app has shown the request: no notification for it any more.
    bool m_seen = false;
    // The server's id of the notification; 0 until the server has answered.
    uint m_id = 0;
    // Bumped whenever the request shown changes, so a late answer to Notify
    // for a request that already ended withdraws its notification.
    quint64 m_generation = 0;
    // Actions invoked while the server's answer to Notify was still on its
    // way, by notification id.
    QList<uint> m_earlyActions;
};
