#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

/// The plumbing of a fake desktop service on the session bus: it serves one
/// object under one well-known name, on a thread and a bus connection of its
/// own. The app asks such services with blocking calls from the main thread
/// (Qt's tray icon does while it is made); a service served by the main
/// thread would answer none of them.
class FakeSessionService
{
public:
    ~FakeSessionService();
    FakeSessionService(const FakeSessionService &) = delete;
    FakeSessionService &operator=(const FakeSessionService &) = delete;

    /// Takes the name on the session bus and serves the object at its path;
    /// false when either fails.
    bool publish();

protected:
    /// Takes `object` (made on this thread, without a parent) and moves it to
    /// the service's thread; it is deleted there when the service ends.
    FakeSessionService(QString service, QString path, QObject *object, QDBusConnection::RegisterOptions options,
                       const QString &threadName);

    [[nodiscard]] QObject *object() const { return m_object; }

private:
    QString m_service;
    QString m_path;
    QDBusConnection::RegisterOptions m_options;
    QString m_connectionName;
    QThread m_thread;
    QObject *m_object; // deletes itself when the thread ends
    bool m_published = false;
};
