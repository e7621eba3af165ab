#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

class QDBusObjectPath;

namespace lintrel {

// Tells when the keyring may have become usable: the Secret Service coming
// onto the session bus (the keyring was started), or one of its collections
// changing or appearing (a keyring was unlocked or created). Only these bus
// signals wake it; nothing is polled. Several signals in a row (gnome-keyring
// sends one per collection and one per property) give one `changed`.
class KeyringWatch : public QObject
{
    Q_OBJECT

public:
    explicit KeyringWatch(QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void collectionChanged(const QDBusObjectPath &collection);

private:
    QDBusServiceWatcher m_service;
    QTimer m_settle;
};

} // namespace lintrel
