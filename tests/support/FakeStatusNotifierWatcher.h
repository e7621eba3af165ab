#pragma once

#include "FakeSessionService.h"

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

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
class FakeStatusNotifierWatcher : public FakeSessionService
{
public:
    FakeStatusNotifierWatcher();

    /// The items registered so far, as "service" or "service/path".
    [[nodiscard]] QStringList items() const;
};
