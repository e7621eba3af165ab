#pragma once

#include <cstdint>

struct xcb_connection_t;

/// A stand-in XEmbed system tray on the test's X display: on a connection
/// of its own it takes the selection _NET_SYSTEM_TRAY_S0 and announces it
/// with a MANAGER message on the root window, as an X11 panel's tray does
/// when it starts. Icons asking to dock are left where they are.
class FakeXEmbedTray
{
public:
    FakeXEmbedTray();
    ~FakeXEmbedTray();
    FakeXEmbedTray(const FakeXEmbedTray &) = delete;
    FakeXEmbedTray &operator=(const FakeXEmbedTray &) = delete;

    /// Takes the selection and announces it; false without a display or
    /// when another client owns the selection afterwards.
    bool start();

private:
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_window = 0;
};
