#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

/// One hold on the machine's idle suspend that leaves the screen free to
/// blank and lock. Each desktop honours a different request, so the first
/// service that grants one is used:
///
/// 1. the XDG desktop portal's Inhibit with the suspend flag (GNOME, KDE and
///    others where a portal runs);
/// 2. org.gnome.SessionManager.Inhibit with the suspend flag;
/// 3. org.freedesktop.PowerManagement.Inhibit (older KDE and Xfce);
/// 4. a systemd-logind "idle" inhibitor, for sessions with none of these.
///
/// The hold lasts as long as the object: destroying it releases the hold the
/// way its service expects (the portal request's Close, Uninhibit or
/// UnInhibit with the cookie, or closing logind's descriptor).
class IdleSleepInhibitor
{
public:
    enum class Layer { portal, gnomeSession, powerManagement, logind };

    struct Buses {
        QDBusConnection session = QDBusConnection::sessionBus();
        QDBusConnection system = QDBusConnection::systemBus();
        /// Every single call.
        std::chrono::milliseconds limit{5000};
    };

    /// The hold of the first layer that grants one; none when no layer does.
    [[nodiscard]] static QCoro::Task<std::unique_ptr<IdleSleepInhibitor>> take(Buses buses, QString reason);

    ~IdleSleepInhibitor();
    IdleSleepInhibitor(const IdleSleepInhibitor &) = delete;
    IdleSleepInhibitor &operator=(const IdleSleepInhibitor &) = delete;

    [[nodiscard]] Layer layer() const { return m_layer; }

private:
    IdleSleepInhibitor(Layer layer, QDBusConnection bus) : m_layer(layer), m_bus(std::move(bus)) {}

    Layer m_layer;
    QDBusConnection m_bus;
    QDBusObjectPath m_request;    // portal
    quint32 m_cookie = 0;         // GNOME session, PowerManagement
    QDBusUnixFileDescriptor m_fd; // logind
};
