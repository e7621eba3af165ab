#pragma once

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

/// The object FakeStatusNotifierWatcher serves; lives on the watcher's thread.
class StatusNotifierWatcherObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    [[nodiscard]] QStringList registeredStatusNotifierItems() const;
    [[nodiscard]] bool isStatusNotifierHostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

/// A fake org.kde.StatusNotifierWatcher on the session bus: it says a tray
/// host is there and records every item that registers with it.
///
/// It runs on a thread and a bus connection of its own. Qt asks the watcher
/// with blocking calls from the main thread while the tray icon is made; a
/// watcher served by the main thread would answer none of them.
class FakeStatusNotifierWatcher
{
public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher &) = delete;
    FakeStatusNotifierWatcher &operator=(const FakeStatusNotifierWatcher &) = delete;

    /// Takes the name org.kde.StatusNotifierWatcher on the session bus and
    /// serves /StatusNotifierWatcher; false when either fails.
    bool publish();

    /// The items registered so far, as "service" or "service/path".
    [[nodiscard]] QStringList items() const;

private:
    QString m_connectionName;
    QThread m_thread;
    StatusNotifierWatcherObject *m_object; // deletes itself when the thread ends
    bool m_published = false;
};

