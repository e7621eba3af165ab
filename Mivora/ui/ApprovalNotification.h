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
/// ends. Texts follow the app's language. Main thread only.
class ApprovalNotification : public QObject
{
    Q_OBJECT

public:
    /// `open` shows the window on the waiting request.
    ApprovalNotification(Schvalovani &approvals, std::function<void()> open, QObject *parent = nullptr);
    ~ApprovalNotification() override;

    /// Shows the notification again in the current language, while one is shown.
    void updateLanguage();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    void update();
    void show();
    void close();

    Schvalovani &m_approvals;
    std::function<void()> m_open;
    // The request the notification is about; empty while none is shown.
    QString m_requestId;
    // The server's id of the notification; 0 until the server has answered.
    uint m_id = 0;
    // Bumped whenever the request shown changes, so a late answer to Notify
    // for a request that already ended withdraws its notification.
    quint64 m_generation = 0;
    // Actions invoked while the server's answer to Notify was still on its
    // way, by notification id.
    QList<uint> m_earlyActions;
};
