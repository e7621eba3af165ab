/*
 * Declares the fake PowerManagement inhibit service. Inhibit appends a record and returns its
 * cookie, UnInhibit marks records released, and records() lets a test read them in call order.
 * publish exports the slots and claims the service name.
 */
#pragma once

#include "InhibitRecord.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <vector>

/// The freedesktop PowerManagement inhibit service (KDE, Xfce).
class FakePowerManagement : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PowerManagement.Inhibit")

public:
    explicit FakePowerManagement(QObject *parent = nullptr) : QObject(parent) {}
    /// Registers the object and the name org.freedesktop.PowerManagement.
    bool publish(QDBusConnection bus);

    const std::vector<InhibitRecord> &records() const { return m_records; }

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason);
    void UnInhibit(uint cookie);

private:
    std::vector<InhibitRecord> m_records;
};
