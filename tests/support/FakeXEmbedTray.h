#pragma once

#include <cstdint>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

/// A stand-in XEmbed system tray on the test's X display: on a connection
/// of its own it takes the selection _NET_SYSTEM_TRAY_S0 and announces it
/// with a MANAGER message on the root window, as an X11 panel's tray does
/// when it starts. By default icons asking to dock are left where they are;
/// with a bar, they dock in it as trayer and xfce4-panel's tray dock them.
class FakeXEmbedTray
{
public:
    enum class Icons {
        /// Icons stay where their program put them.
        leftAlone,
        /// A panel bar 24 pixels high along the bottom of the screen, kept
        /// free of windows by the window manager (a dock with a strut);
        /// icons dock at its right end, inside its edge by `s_iconMargin`
        /// (the bar begins above the icon, as xfce4-panel's and trayer's do).
        inABarAtTheBottom,
        /// The same bar along the top of the screen.
        inABarAtTheTop,
    };

    FakeXEmbedTray();
    ~FakeXEmbedTray();
    FakeXEmbedTray(const FakeXEmbedTray &) = delete;
    FakeXEmbedTray &operator=(const FakeXEmbedTray &) = delete;

    /// Takes the selection and announces it; false without a display or
    /// when another client owns the selection afterwards.
    bool start(Icons icons = Icons::leftAlone);

    /// The bar's height in pixels of the display.
    static constexpr int s_barHeight = 24;
    /// The room between a docked icon and the bar's edges, in pixels.
    static constexpr int s_iconMargin = 1;

private:
    void readEvents();
    void dock(std::uint32_t icon);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_bar = 0;
    std::uint32_t m_trayMessage = 0;
    int m_barWidth = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

/// Whether a window manager manages the test's display (it has announced
/// itself on the root window, as EWMH window managers do).
bool windowManagerRunning();

/// Asks the top-level X window `window` to close, as a window manager's
/// close button in its title bar does (WM_DELETE_WINDOW); false without a
/// display.
bool closeAsTheTitleBarDoes(std::uint32_t window);
