#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QDBusServiceWatcher;

/// Whether the desktop shows tray icons, now or later. A StatusNotifier
/// host (the usual tray of GNOME with AppIndicator, KDE, XFCE, Cinnamon)
/// announces itself through the watcher org.kde.StatusNotifierWatcher on the
/// session bus; X11 panels of the older kind own the XEmbed tray selection.
///
/// At login the tray host often starts after the app; `watch` reports when
/// one appears: a StatusNotifier host registering, or an XEmbed tray taking
/// its selection, which it announces to every client with a MANAGER message
/// on the root window. Qt decides once per process whether its tray icon goes over
/// D-Bus, the first time a tray is looked for, so nothing here asks Qt: the
/// app makes its tray icon only once a host is known to be there.
class TrayHost : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// A StatusNotifier host on the session bus, or an XEmbed tray on X11.
    [[nodiscard]] static bool available();

    /// Starts watching the session bus and, on X11, the root window;
    /// `appeared` follows once, when a watcher with a host or an XEmbed tray
    /// is there.
    void watch();
    ~TrayHost() override;

Q_SIGNALS:
    void appeared();

private Q_SLOTS:
    void hostRegistered();

private:
    void watcherRegistered();
    void watchXembed();
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_reported = false;
    bool m_filtering = false;
    // The atoms MANAGER and _NET_SYSTEM_TRAY_S0; 0 until interned.
    std::uint32_t m_manager = 0;
    std::uint32_t m_traySelection = 0;
};
