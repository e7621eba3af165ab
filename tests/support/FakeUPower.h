/*
 * Declares a fake UPower whose OnBattery, set by the test through setOnBattery, is read over D-Bus
 * through onBattery; publish puts it on the connection it is given.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>

/// A fake UPower daemon with only the OnBattery property.
class FakeUPower : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery READ onBattery)

public:
    explicit FakeUPower(QObject *parent = nullptr) : QObject(parent) {}
    bool publish(QDBusConnection bus);
    bool onBattery() const { return m_onBattery; }
    void setOnBattery(bool value) { m_onBattery = value; }

private:
    bool m_onBattery = false;
};
