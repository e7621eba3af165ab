#pragma once

#include "ShortcutSource.h"

#include <QByteArray>
#include <QProcessEnvironment>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

/// The shortcut as an X11 key grab on the root window. It keeps an X
/// connection of its own, apart from Qt's platform plugin, so it works
/// whatever Qt draws with. The grab covers the NumLock and CapsLock states
/// too; a key combination another program already holds cannot be grabbed.
/// Automatic repeats of a held key are reported as such.
class X11ShortcutSource : public ShortcutSource
{
    Q_OBJECT

public:
    /// Whether the session runs on X11, where a grab means something: an X
    /// display and no Wayland compositor (under Xwayland a grab only sees
    /// keys aimed at X programs).
    [[nodiscard]] static bool isX11Session(const QProcessEnvironment &prostredi);

    /// Connects to `displej` (a DISPLAY value) at once.
    explicit X11ShortcutSource(const QByteArray &displej, QObject *parent = nullptr);
    ~X11ShortcutSource() override;

    [[nodiscard]] bool connected() const { return m_spojeni != nullptr; }

    bool watch(const MacHotkey &zkratka) override;

private:
    bool chyt(std::uint16_t modifikatory);
    void pust();
    void ctiUdalosti();
    void stisk(const void *udalost, bool opakovani);

    xcb_connection_t *m_spojeni = nullptr;
    _XCBKeySymbols *m_symboly = nullptr;
    std::uint32_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_hlidac;
    MacHotkey m_zkratka;
    int m_qtKeyFor = 0;
    std::uint16_t m_modifikatory = 0;
    std::vector<std::uint8_t> m_kody;
    /// The grabbed key that is down now (0: none), to tell repeats apart.
    std::uint8_t m_drzena = 0;
    // The server sends no release for a repeat (XKB detectable auto-repeat),
    // so every release is real.
    bool m_detectableRepeat = false;
};
