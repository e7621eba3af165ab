#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

/// The XDG desktop portal's Settings interface with one setting,
/// org.freedesktop.appearance color-scheme, answered as the real portal
/// does (Read wraps the value in a second variant) and announced on change.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortalSettings(QObject *parent = nullptr) : QObject(parent) {}
    /// Registers the object and the name org.freedesktop.portal.Desktop.
    bool publish(QDBusConnection bus);

    /// 0 no preference, 1 prefer dark, 2 prefer light; sends SettingChanged.
    void setColorScheme(uint scheme);

Q_SIGNALS:
    /// Someone read the setting: a reader that subscribes to the signal
    /// before it reads is subscribed by now.
    void readCalled();

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key);

private:
    QDBusConnection m_bus{QString()};
    uint m_scheme = 0;
};
