#pragma once

#include "InhibitRecord.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <vector>

/// The XDG desktop portal's Inhibit interface: each request gets a Request
/// object whose Close ends it, as the real portal does.
class FakePortalInhibit : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit FakePortalInhibit(QObject *parent = nullptr) : QObject(parent) {}
    /// Registers the object and the name org.freedesktop.portal.Desktop.
    bool publish(QDBusConnection bus);

    bool refuse = false;
    const std::vector<InhibitRecord> &records() const { return m_records; }

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options);

private:
    std::vector<InhibitRecord> m_records;
    std::vector<std::unique_ptr<QObject>> m_requests;
};
