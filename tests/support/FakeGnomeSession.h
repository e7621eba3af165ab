#pragma once

#include "InhibitRecord.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <vector>

/// GNOME's session manager, only its Inhibit and Uninhibit.
class FakeGnomeSession : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    explicit FakeGnomeSession(QObject *parent = nullptr) : QObject(parent) {}
    /// Registers the object and the name org.gnome.SessionManager.
    bool publish(QDBusConnection bus);

    bool refuse = false;
    const std::vector<InhibitRecord> &records() const { return m_records; }

public Q_SLOTS:
    uint Inhibit(const QString &appId, uint toplevelXid, const QString &reason, uint flags);
    void Uninhibit(uint cookie);

private:
    std::vector<InhibitRecord> m_records;
};
