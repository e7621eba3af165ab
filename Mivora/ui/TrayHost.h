#pragma once

#include <QObject>

class QDBusServiceWatcher;

/// Whether the desktop shows tray icons, now or later. A StatusNotifier
/// host (the usual tray of GNOME with AppIndicator, KDE, XFCE, Cinnamon)
/// announces itself through the watcher org.kde.StatusNotifierWatcher on the
/// session bus; X11 panels of the older kind own the XEmbed tray selection.
///
/// At login the tray host often starts after the app; `watch` reports when
/// one appears. Qt decides once per process whether its tray icon goes over
/// D-Bus, the first time a tray is looked for, so nothing here asks Qt: the
/// app makes its tray icon only once a host is known to be there.
class TrayHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// A StatusNotifier host on the session bus, or an XEmbed tray on X11.
    [[nodiscard]] static bool available();

    /// Starts watching the session bus; `appeared` follows once, when a
    /// watcher with a host is there.
    void watch();

Q_SIGNALS:
    void appeared();

private Q_SLOTS:
    void hostRegistered();

private:
    void watcherRegistered();

    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_reported = false;
};
