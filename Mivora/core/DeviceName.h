#pragma once

#include <QDBusConnection>
#include <QString>

/// The computer's name as its user knows it, for the phone: systemd-hostnamed's
/// pretty host name ("Janin notebook"), else its static host name, else the
/// kernel's host name. `systemBus` is where hostnamed is asked; the call
/// blocks for at most a second, and an unconnected bus is not asked at all.
[[nodiscard]] QString deviceName(const QDBusConnection &systemBus);
